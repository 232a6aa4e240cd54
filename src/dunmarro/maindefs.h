// The settings unit: process-wide settings, folders and the run log.
// The run log: WriteLog writes a line when its level is at least DebugLevel; any thread may log.
#pragma once

#include <QString>

#include <atomic>

namespace brv {

// Messages below this level are not written. 0 writes trace lines; the default is 1.
extern std::atomic<int> DebugLevel;

// Writes one line to the run log when level >= DebugLevel; without a log, the line is dropped.
void WriteLog(const QString& text, int level);

// Writes the exception being handled (std::current_exception) at level 3 when it is one of the program's
// exceptions; anything else, or no exception, writes nothing. Call it from a catch block.
void WriteLogException();

}  // namespace brv
