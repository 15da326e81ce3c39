// The error report the user asks for (the race setup's "Generate error
// report"): the report's file name is shown with the request to send it and
// to describe the problem; OK writes the report with the description, Cancel
// writes nothing.
#pragma once

#include <string>

// The prompt above the description field, naming the report file.
std::string UserErrorReportPrompt(const std::string& strFileName);
// Asks for the description and writes the report: its file name when
// written, an empty text after Cancel.
std::string GenerateUserErrorReport();
