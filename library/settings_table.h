#pragma once

#include <tarnel/tarnel.h>

#include <cstddef>

// The settings that the library knows, one row each in the order of tarnel_settings, as
// tarnel_setting_info describes them; the library's defaults and checks are made of them too.
using SettingRow = struct tarnel_setting_info;

// The rows, and how many there are.
const SettingRow* SettingRows();
int SettingRowCount();

// The setting's value in the settings: its field, or for a flag 0 or 1.
int SettingValue(const tarnel_settings& settings, const SettingRow& row);
void SetSettingValue(tarnel_settings& settings, const SettingRow& row, int value);
