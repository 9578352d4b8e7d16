// The texts of the error numbers that commands and automation members
// answer with.
#include "commands/command_errors.h"

#include <algorithm>

// Gives the fixed text for a number, or an empty string for one not listed. Of the refusal numbers
// in command_table.h, 10000 and 13002 have a text here, while 445, 450, 13100 and 13101 do not.
// The texts of 11001, 11008 and 11013 come back with their placeholder unfilled; the overload
// below fills it.
QString CommandErrorText(int number) {
    switch (number) {
    case 13:
        return QStringLiteral("Type mismatch");
    case 10000:
        return QStringLiteral("There is no active model.");
    case 10500:
        return QStringLiteral("Model cannot be found.");
    case 10501:
        return QStringLiteral("Unspecified file error occurred.");
    case 10502:
        return QStringLiteral("The file could not be located or does not exist.");
    case 10503:
        return QStringLiteral("All or part of the file path is invalid.");
    case 10821:
        return QStringLiteral("Opening this type of view is not yet supported.");
    case 11000:
        return QStringLiteral("Invalid file name.");
    case 11001:
        return QStringLiteral("Error occurred trying to save file as %s.");
    case 11004:
        return QStringLiteral("Invalid units value. Units not changed.");
    case 11005:
        return QStringLiteral("Invalid divisions multiplier. Divisions multiplier not changed.");
    case 11006:
        return QStringLiteral("Invalid value(s) for model symmetry. Symmetry not changed.");
    case 11007:
        return QStringLiteral("Bad Layer number. Must be between 0 and 255.");
    case 11008:
        return QStringLiteral("Layer %d is turned off. Cannot set as current layer.");
    case 11009:
        return QStringLiteral("Index out of range. Must be between 0 and 3.");
    case 11010:
        return QStringLiteral("Offsets view must be active to do hydrostatics.");
    case 11013:
        return QStringLiteral("Error occurred while saving offset file %s. File not saved.");
    case 11019:
        return QStringLiteral("A layer has already been given that name.");
    case 13000:
        return QStringLiteral("View not found.");
    case 13001:
        return QStringLiteral("Incorrect view type specified.");
    case 13002:
        return QStringLiteral("One object must be selected to open the Dependency view");
    default:
        return QString();
    }
}

// An unlisted number stays empty, and a text without a placeholder is returned unchanged, with
// fill ignored.
QString CommandErrorText(int number, const QString &fill) {
    QString text = CommandErrorText(number);
    // indexOf gives -1 for a missing marker, so the larger result is the position of the one
    // present. For 11008 "%s" gives -1 and "%d" gives 6, so a fill of "12" yields "Layer 12 is
    // turned off." and the rest.
    const int at = std::max(text.indexOf(QLatin1String("%s")), text.indexOf(QLatin1String("%d")));
    if (at >= 0) text.replace(at, 2, fill);
    return text;
}
