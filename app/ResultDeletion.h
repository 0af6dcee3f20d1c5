// Deleting recorded results: what deleting a result, a search or a subject does to the
// results table and the Results pane.
#pragma once

#include <string>

class CIsDoc;

// The answer to the per-record delete question that holds for the records still to come:
// none yet (ask), Yes to All, No to All.
enum class AnswerForAll { kAsk, kYes, kNo };

// Marks deleted every record of subject (and of search and with title, when given), asking
// "Are you sure you want to delete %s from SEARCH:%s?" first when ask is set, and removes
// each one's Results line. Returns the number marked. With forAll, the question also
// offers Yes to All and No to All, and their answer, kept in *forAll, answers the rest.
// The deletions are committed in bounded groups, and before each question, so no other
// program waits for the user; a failure of the table (told by the engine) ends the walk.
long DeleteResults(CIsDoc& doc, bool ask, const std::string* subject, const std::string* search,
                   const std::string* title, AnswerForAll* forAll = nullptr);
