// The texts of the error numbers that commands and automation members
// answer with (the program's string table); empty for a number it lacks.
#pragma once

#include <QString>

QString CommandErrorText(int number);
// The text of a number with its one "%s" or "%d" filled.
QString CommandErrorText(int number, const QString &fill);
