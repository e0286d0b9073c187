#pragma once
// English names of setting codes for operation-log lines ("Change VideoInput %s"). They are
// fixed texts, the same whatever the user-interface language. A code that a table does not
// list gives "-". The code sets are those of app/displaycodes.h.

#include <string>

std::string GetInputName(int inputCode);
std::string GetPictureModeName(int pictureModeCode);
std::string GetAspectName(int aspectCode);
std::string GetTestPatternName(int testPatternCode);
std::string GetSettingsPageName(int pageCode);
std::string GetColorTemperatureName(int colorTemperatureType);
std::string GetGammaName(int gammaType);
std::string GetColorEnhancementName(int colorEnhancementState);
std::string GetZoomModeName(int zoomMode);  // only the low byte counts
std::string GetInitialInputName(int initialInputCode);
std::string GetInputChangeModeName(int inputChangeMode);
std::string GetBackupInputSourceName(int backupInputSource);
std::string GetVeltrunkOutSelectName(int veltrunkOutSelect);
std::string GetChangingModeName(int changingMode);
std::string GetOsdLanguageName(int osdLanguage);
std::string GetWeekDayName(int weekDay);
std::string GetSensorTypeName(int sensorType);
