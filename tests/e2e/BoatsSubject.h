// The subject the end-to-end runs search: one GET search of server ("HOST:PORT"), in the
// data directory's BOATS.TPK.
#pragma once

#include <string>

#include "support/TestSupport.h"

inline void WriteBoatsSubject(const std::string& dataDir, const std::string& server) {
  testsupport::WriteFile(dataDir + "/BOATS.TPK",
                         "[Header]\r\nTitle=Boats\r\n[1]\r\nTitle=Fish finder\r\nServer=" + server +
                             "\r\nScheme=http\r\nType=GET\r\nURL=/find?q=boats\r\n");
}
