// config.ini as written by anyone: bytes as a file, byte-order marks and
// UTF-16/32 included. What is read must survive a save and a second read.

#include "app/ini_file.h"
#include "fuzz/scratch_dir.h"

#include <QTextCodec>

#include <cstdio>
#include <cstdlib>

namespace {

// Keys of the form section/name with text that UTF-8 carries unchanged: the
// only maps the file format can hold.
bool savable(const config_map& map)
{
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const QString& key = entry.key();
        if (key.count('/') != 1 || QString::fromUtf8(key.toUtf8()) != key ||
            QString::fromUtf8(entry.value().toUtf8()) != entry.value())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // As at start-up.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const QString input = QString::fromStdString(fuzz::scratch_dir() + "/input.ini");
    const QString saved = QString::fromStdString(fuzz::scratch_dir() + "/saved.ini");
    fuzz::write_bytes(input.toStdString(), data, size);
    const config_map map = ini_load(input);
    if (!savable(map))
        return 0;
    if (!ini_save(saved, map)) {
        std::fputs("ini_save failed\n", stderr);
        std::abort();
    }
    if (ini_load(saved) != map) {
        std::fputs("config.ini changed on save and load\n", stderr);
        std::abort();
    }
    return 0;
}
