/*
 * Only the type is new; all behaviour is the base's.
 */
#pragma once

#include "model/sensorextension.h"

class CSpyderXExtension : public CSensorExtension {};
