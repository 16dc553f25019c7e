#pragma once
// The site editor: a modal dialog that creates a site (on a provisional
// registry entry with an empty name) or edits an existing one. Every key of
// the site's config.ini is a field on one of seven pages; "确认" checks the
// form and writes the whole file, then offers hosts lines for the names it
// added and to take out those of the names it dropped
// (ui/site_names_prompt.h).

#include "app/ini_file.h"
#include "app/site_form_rules.h"
#include "app/website.h"
#include "tarn/qt/widget.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class website_dialog_ce;
}

class QLineEdit;
class QPushButton;

class website_dialog_ce : public tarn::qt::Widget<QDialog> {
    Q_OBJECT

public:
    // center_on: the window the dialog opens over (the main window); may be
    // null.
    explicit website_dialog_ce(QWidget* center_on);
    // A create-mode dialog that was never saved removes its provisional site,
    // with its site config directory, from the registry.
    ~website_dialog_ce() override;

    // Fills the form for the site and runs the dialog modally. An id the
    // registry does not know opens nothing.
    void open_site(std::int32_t site_id, bool edit);

private slots:
    void on_btn_domain_add_clicked();
    void on_btn_domain_delete_clicked();
    void on_btn_ssl_add_clicked();
    void on_btn_ssl_delete_clicked();
    void on_btn_ok_clicked();
    void on_checkBox_log_enable_stateChanged(int state);
    void on_edit_website_name_textChanged(const QString& text);

private:
    // Form and loading (website_dialog_ce.cpp).
    void prepare_form();
    // The fields from the core's values: a new site's defaults, or the
    // stored site's configuration.
    void load_form();
    void add_domain_row(const QString& domain, const QString& port, bool https);
    void add_certificate_row(const QString& domain, const QString& key, const QString& pem);
    // In create mode, the first domain row follows the name until the user
    // edits or removes it.
    void fill_domain_from_name();

    // Buttons other than the table buttons and "确认"
    // (website_dialog_ce_buttons.cpp).
    void connect_buttons();
    void connect_directory_picker(QPushButton* button, const QString& caption, QLineEdit* field);
    void connect_path_opener(QPushButton* button, QLineEdit* field);
    void choose_init_script();
    void open_init_script();
    // "生成证书": a certificate from the local authority for every https
    // domain row, its paths in the domain's certificate row.
    void generate_certificates();

    // "确认" (website_dialog_ce_save.cpp): the fields' values for the core's
    // rules, storing the map they give, and showing why the form cannot be
    // saved.
    site_form read_form() const;
    // True once stored and closed.
    bool store(const QString& name, const config_map& config);
    void refuse(const rule_message& message);

    Ui::website_dialog_ce* ui;
    QWidget* center_on;
    std::int32_t edit_mode;
    std::shared_ptr<entity::website> site;
    bool saved;
    // The first domain row follows the name; cleared by the user's first
    // change or removal of that row.
    bool domain_follows_name = true;
    bool filling_domain = false;
    std::uint16_t suggested_port = 0;
};
