#pragma once
// What a simulated display of one model type has: the settings group, the white-balance command
// form, and which text commands exist on it. Kept apart from the program's own model catalogue
// on purpose: a loopback test then proves the program's model conditions against an independent
// table instead of the same one read twice.

#include <string>

// 1 for the drive/cutoff white-balance commands (model type 4), 4 for gain/bias (5-32).
int SimWhiteBalanceForm(int modelType);
// 4 for the types with the colour-matching page (5-13, 19-31), 1 for the other text models.
int SimModelGroup(int modelType);
// Whether the word names a picture mode of the model's family.
bool SimHasPictureModeWord(int modelType, const std::string& word);

// Whether a text model type has the command (set or query) with the sub-item; commands the
// table does not name exist on every text model.
bool SimModelHasCommand(int modelType, const std::string& command, const std::string& subItem);
