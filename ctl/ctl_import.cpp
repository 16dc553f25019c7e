// import FILE [--name NEW] [--root DIR]: a site from an exported archive, its
// paths resolved on this data root, through the editor's rules as a create.

#include "app/data_root.h"
#include "app/site_archive.h"
#include "app/site_form_defaults.h"
#include "app/site_paths.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_site_rules.h"
#include "tarn/code_page.h"

#include <QDir>
#include <QFileInfo>

namespace ctl {

namespace {

const QString name_option = QStringLiteral("name");
const QString root_option = QStringLiteral("root");

void add_options(QCommandLineParser& parser)
{
    parser.addOption({name_option, QStringLiteral("新网站的名称（默认为归档中的名称）"), QStringLiteral("NEW")});
    parser.addOption({root_option,
                      QStringLiteral("网站目录：归档带有网站目录时解开到此（须不存在，默认为当前目录下的网站名称）"),
                      QStringLiteral("DIR")});
    add_leftover_option(parser);
}

// The unpacking, the paths and the rules on the provisional site.
int import_into(website_manager& registry, entity::website& site, const QString& file, const site_archive& contents,
                const QString& name, const QString& root, const QCommandLineParser& parser, bool json)
{
    if (const auto failure = unpack_site_archive(file, site, contents.has_root ? root : QString()))
        return refuse(failure->content, failure->description, json);
    config_map config = contents.config;
    const site_places places{QString::fromStdString(tarn::local_to_utf8(site.config_dir())),
                             contents.has_root ? root : QString(), data_root_path()};
    if (const auto key = resolve_site_paths(config, places))
        return refuse(QStringLiteral("导入网站失败"), QStringLiteral("配置中的路径越出目录：") + *key, json);
    site_form form = form_from_config(config);
    form.name = name;
    form.site_id = site.id;
    if (!contents.has_root && parser.isSet(root_option))
        form.site_dir = root;
    return check_and_store(registry, site, form, parser, json, config);
}

int run(const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool json = parser.isSet(QStringLiteral("json"));
    if (arguments.size() != 1)
        return usage_error(QStringLiteral("需要一个归档文件"));
    const QString file = arguments.front();
    site_archive contents;
    if (const auto failure = read_site_archive(file, contents))
        return refuse(failure->content, failure->description, json);
    const QString name = parser.isSet(name_option) ? parser.value(name_option) : contents.name;
    const QString root =
        QFileInfo(parser.isSet(root_option) ? parser.value(root_option) : QDir::current().filePath(name))
            .absoluteFilePath();
    // An archived web root never overwrites files that are there.
    if (contents.has_root && QFileInfo::exists(root))
        return refuse(QStringLiteral("网站目录已存在"), root, json);
    website_manager registry;
    const int status = with_provisional_site(registry, json, [&](entity::website& site) {
        return import_into(registry, site, file, contents, name, root, parser, json);
    });
    // Nothing is left of a refused import: the web root it unpacked goes too.
    if (status != exit_done && contents.has_root)
        QDir(root).removeRecursively();
    return status;
}

} // namespace

const command import_command{"import", "从导出的 tar.gz 创建网站", "FILE", add_options, run};

} // namespace ctl
