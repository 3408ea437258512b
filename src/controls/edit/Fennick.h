#pragma once
// What a host of the edit control includes: the control, its list sources and the
// formatting functions that work without a control.
//
// A grid that edits its cells with gMask uses:
//  - the free functions FormatText(St, mask, type, stuffChar, listFields), FieldValue(St, Tp,
//    MA, LstCp) and FormatField(New_Value, MA, Tp, LstCp) (Mascara.h) for whole columns;
//    the same three exist as gMask members (the control is left as it was);
//  - gMask setters for the column settings: setDataType, setMask, setStuffChar,
//    setBrowseVisible, setMaxLength, setAppearance, setBoundColumn, setListFields,
//    setLargeChange, setSmallChange, setMin, setMax, setMultiLine, setSelectOnFocus,
//    setForeColor, setBackColor, setFonte, setLocked, setEnabledControle,
//    setWhatsThisHelpID (-1: navigation only), setFormatLostFocus, setSelectFilter,
//    setFilter, setRecordSource (a FonteLista), setListIndex, Refresh();
//  - Value/setValue, Text/setText, SelStart, SelLength, ComLstExt(), and the public fields
//    gValueAtual, ListBoxSearch, NaoEClick, FazerRefresh;
//  - the signals KeyDown(int& KeyCode, int& Shift), KeyPress(int& KeyAscii), KeyUp, Click,
//    Change, MouseDown/MouseMove/MouseUp (pixels in the control), ButtonClick(bool& Cancel),
//    SetFilter, DropDown(bool& Status), OpenRecordSet and propriedadeAlterada(name).
// Lists come from FonteListaSql (Firebird or SQLite query), FonteListaMemoria (rows the
// host keeps) or a FonteLista of the host's own over its recordset.
#include "FonteLista.h"
#include "Mascara.h"
#include "ModFennick.h"
#include "gMask.h"
