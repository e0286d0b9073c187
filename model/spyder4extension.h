/*
 * A distinct type that adds no members to its base.
 */
#pragma once

#include "model/sensorextension.h"

class CSpyder4Extension : public CSensorExtension {};
