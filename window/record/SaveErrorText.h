// Why a file could not be saved, in the window's German, from the error code of the failed
// step. Qt's and the C library's own texts are English.
#pragma once

#include <string>

std::string SaveErrorText(int error);

// "Unerwarteter Fehler EPROTO": an error the window has no words of its own for, when saving
// and on the ports alike.
std::string UnexpectedErrorText(int error);
