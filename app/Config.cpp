#include "Config.h"

#include <QDebug>
#include <QStandardPaths>

Config::Config(QString name) {
    m_qstrFileName = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                     (name.isEmpty() ? QStringLiteral("/VexoCamConfig.ini") : "/" + name);
    m_psetting = new QSettings(m_qstrFileName, QSettings::IniFormat);
    m_psetting->setIniCodec("UTF-8");
    qDebug() << m_qstrFileName;
}

Config::~Config() {
    delete m_psetting;
    m_psetting = nullptr;
}

void Config::Set(QString group, QString key, QVariant value) {
    m_psetting->setValue(QStringLiteral("/%1/%2").arg(group).arg(key), value);
}

QVariant Config::Get(QString group, QString key) {
    return m_psetting->value(QStringLiteral("/%1/%2").arg(group).arg(key));
}
