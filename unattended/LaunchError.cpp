// Launch error messages.
#include "unattended/LaunchError.h"

#include "platform/Interaction.h"
#include "platform/Utf8.h"

// Turns a launcher result code into text for the user and shows it in a message box. A code of 32
// or more counts as started and returns before a text is built; a lower one goes through the
// switch and is shown under a fixed caption. Codes 2, 3 and 31 put the run line into the text, and
// a code without a case, such as 1 or 4, gets the generic message.
std::string LaunchErrorText(int code, const std::string& runLine) {
  std::string text;
  switch (code) {
    case 0:
      text = "System out of memory or executable is corrupt";
      break;
    case 2:
      text = "File not found - " + runLine;
      break;
    case 3:
      text = "Path was not found - " + runLine;
      break;
    case 5:
      text = "Attempt was made to dynamically link to a task or sharing error";
      break;
    case 6:
      text = "Library requires separate data segments for each task";
      break;
    case 8:
      text = "There was insufficient memory to start the task";
      break;
    case 10:
      text = "Incorrect version of Windows";
      break;
    case 11:
      text = "Invalid executable, corrupt executable or non-Windows executable";
      break;
    case 12:
      text = "The program is designed for another operating system";
      break;
    case 13:
      text = "Application was designed for MS-DOS 4.0";
      break;
    case 14:
      text = "Type of executable file was unknown";
      break;
    case 15:
      text = "Attempt was made to load a real-mode application(developed for an earlier version of Windows)";
      break;
    case 16:
      text =
          "Attempt was made to load a second instance of an executable file containing multiple data "
          "segments that were not marked read-only. ";
      break;
    case 19:
      text =
          "Attempt was made to load a compressed executable file. The file must be decompressed before it "
          "can be loaded.";
      break;
    case 20:
      text =
          "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was "
          "corrupt. ";
      break;
    case 21:
      text = "Application requires Microsoft Windows 32-bit extensions. ";
      break;
    case 31:
      text = runLine +
             " has no application associated with it and therefore does not know how to print it, create an "
             "association by using File Manager.";
      break;
    default:
      text = "Error Launching Program";
      break;
  }
  // The cut comes after the parts are joined, because the run line can be long. With code 31 a run
  // line of 255 bytes or more leaves no room for the explanation behind it, while codes 2 and 3
  // keep their leading words.
  return platform::CutUtf8(text, 255);
}

bool ReportLaunchResult(int code, const std::string& runLine) {
  // 31 still shows a message, 32 shows none.
  if (code >= 32) return true;
  platform::ShowMessage(LaunchErrorText(code, runLine), "Launch Error");
  return false;
}
