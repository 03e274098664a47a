// The linked file controls: drive list, folder tree, file list and file type filter. A window
// links them drive -> folders -> files, and filter -> files.
#pragma once

#include "controls/directory_listbox.h"
#include "controls/drive_combobox.h"
#include "controls/file_listbox.h"
#include "controls/file_masks.h"
#include "controls/filter_combobox.h"
