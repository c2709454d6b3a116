/* The application's settings store: one INI file per window kind in the
 * user's home folder, addressed by group and key. */
#ifndef VEXO_APP_CONFIG_H
#define VEXO_APP_CONFIG_H

#include <QSettings>
#include <QString>
#include <QVariant>

class Config {
public:
    /* An empty name selects "VexoCamConfig.ini"; any other name is taken
     * relative to the home folder. */
    explicit Config(QString name = QString());
    virtual ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    void Set(QString group, QString key, QVariant value);
    /* The stored value, or an invalid QVariant when the key is absent. */
    QVariant Get(QString group, QString key);

private:
    QString m_qstrFileName;
    QSettings* m_psetting = nullptr;
};

#endif
