#pragma once
// What a failed command line of the command-result log says: the operation, named by the
// command itself, and the result, in the user's language.

#include <string>

#include "control/commandinfo.h"

class CMessageManager;
class CDisplayDeviceManager;

// First generation: the operation by the frame's command code (and data bytes for 0xE0), then
// the result. Always true.
bool DescribeBinaryCommand(_CommandInfo& record, std::string* text);
// Second generation: keys the record, names the operation by command word and sub-item, then
// the result and, for some input changes, a hint. False for an ER401 answer to a query, which
// only says the display cannot answer that now.
bool DescribeTextCommand(_CommandInfo& record, std::string* text);
// The operation a failed record asked for and what came of it, each in the user's language as the
// log names them; an ER401 answer to a query too, which the log leaves out.
void DescribeCommandParts(const _CommandInfo& record, std::string* operation, std::string* result);
// The describer of the current model's command set.
bool DescribeCommand(_CommandInfo& record, std::string* text);

// Connects the log to the wall's devices and to the command-set describers.
void InstallCommandResultLog(CMessageManager& log, const CDisplayDeviceManager& devices);
