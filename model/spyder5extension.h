/*
 * Adds nothing to the base but a type of its own.
 */
#pragma once

#include "model/sensorextension.h"

class CSpyder5Extension : public CSensorExtension {};
