#pragma once
// The questions that moving files into and out of a project puts to the user, as window dialogs:
// which column of a bilingual file is the source, and everything the dictionary and memory
// commands ask.

#include "dictionary/dictionary_transfer.h"
#include "office/csv.h"
#include "projectview/memory_transfer.h"

class wxWindow;

namespace qelt {

// Which column of a bilingual file holds the source, when its languages do not tell.
DIRECTION_CHOICE ask_direction(wxWindow* owner);

// File dialogs, message boxes, the separator question, the direction question and the wait
// cursor of the dictionary import and export, owned by the window.
DICTIONARY_TRANSFER_UI make_dictionary_transfer_ui(wxWindow* owner);
// The same for the project memory's commands, with the question about a TMX file's languages.
MEMORY_TRANSFER_UI make_memory_transfer_ui(wxWindow* owner);

}  // namespace qelt
