#pragma once
// What a host of the edit control includes: the control, its list sources and the
// formatting functions that work without a control (FormatText, FieldValue, FormatField).
#include "FonteLista.h"
#include "Mascara.h"
#include "ModFennick.h"
#include "gMask.h"
