/*
 * Builds the data root from the home directory, both as a QString and in the system code page.
 */
#include "app/data_root.h"

#include "tarn/code_page.h"

#include <QStandardPaths>

QString data_root_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/.velquin";
}

std::string data_root()
{
    return tarn::utf8_to_local(data_root_path().toUtf8().toStdString());
}
