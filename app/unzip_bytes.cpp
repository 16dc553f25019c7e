/*
 * Writes the archive to a temporary file and passes that file's name, converted to the system code
 * page, to tarn::zip_extract.
 */
#include "app/unzip_bytes.h"

#include "tarn/code_page.h"
#include "tarn/zip_extract.h"

#include <QTemporaryFile>

int unzip_bytes(const QByteArray& archive, const std::string& destination)
{
    QTemporaryFile file;
    if (file.open()) {
        file.write(archive);
        file.close();
    }
    return tarn::zip_extract(tarn::utf8_to_local(file.fileName().toStdString()), destination);
}
