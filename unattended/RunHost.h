// What the completion step and the unattended run need of the program above them: the
// pieces that live with the open project's document.
#pragma once

class RunHost {
 public:
  virtual ~RunHost() = default;
  // Offers to show the log when a run wrote an error line to it.
  virtual void OfferErrorLog() = 0;
};
