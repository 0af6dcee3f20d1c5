// The user's crontab, read and written through the system's crontab program (found on
// PATH), so cron's own rules on where and how the table is kept apply.
#pragma once

#include <string>
#include <vector>

// What a program run to its end gave back.
struct ProgramOutput {
  int status = -1;  // exit status; 128 + signal when killed; -1 when it could not run
  std::string out;
  std::string err;
};

// Runs argv (argv[0] looked up on PATH) with input on its standard input, waits for it and
// collects its output. Never runs a shell.
ProgramOutput RunProgram(const std::vector<std::string>& argv, const std::string& input = "");

// The user's crontab as text ("" when the user has none). False with *error set (the
// program's own message) when crontab failed.
bool ReadCrontab(std::string* text, std::string* error);
// Installs text as the user's crontab. False with *error set when crontab refused it.
bool WriteCrontab(const std::string& text, std::string* error);
