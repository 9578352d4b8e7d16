// The commands through which outside programs change a model object by
// object, and the texts of the object members' error numbers.
#pragma once

#include <QString>

class CommandTable;

// The text of an error number of the object members (the command texts
// for the numbers they share).
QString ObjectErrorText(int number);
// Binds the object commands' handlers.
void BindAutomationObjectCommands(CommandTable &table);
