#pragma once
// The site editor: a modal dialog that creates a site (on a provisional
// registry entry with an empty name) or edits an existing one. Every key of
// the site's config.ini is a field on one of seven pages; "确认" checks the
// form and writes the whole file.

#include "app/ini_file.h"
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
    void load_form();
    void add_domain_row(const QString& domain, const QString& port, bool https);
    void add_certificate_row(const QString& domain, const QString& key, const QString& pem);

    // Buttons other than the table buttons and "确认"
    // (website_dialog_ce_buttons.cpp).
    void connect_buttons();
    void connect_directory_picker(QPushButton* button, const QString& caption, QLineEdit* field);
    void connect_path_opener(QPushButton* button, QLineEdit* field);
    void choose_init_script();
    void open_init_script();

    // The checks of "确认", in their order; each adds its keys to the map, or
    // shows why the form cannot be saved and answers false
    // (website_dialog_ce_save.cpp).
    bool check_name(const QString& name);
    bool check_site_dir(config_map& config);
    bool check_domains(config_map& config);
    bool check_certificates(config_map& config);
    bool check_init_script(config_map& config);
    bool check_log(config_map& config);
    bool check_session(config_map& config);
    void add_remaining_keys(config_map& config);
    void store(const QString& name, const config_map& config);
    bool write_config(const config_map& config);
    bool refuse(const QString& content, const QString& description);

    Ui::website_dialog_ce* ui;
    QWidget* center_on;
    std::int32_t edit_mode;
    std::shared_ptr<entity::website> site;
    bool saved;
};
