#pragma once

#include <QByteArray>
#include <QString>

// A file image linked into the program. The bytes are static program data:
// the object neither copies nor frees them.
class EmbedFile
{
public:
    EmbedFile(const unsigned char *data, int size);
    virtual ~EmbedFile();

    const unsigned char *data() const { return m_data; }
    int size() const { return m_size; }
    QByteArray toByteArray() const;
    QString toString() const;

private:
    const unsigned char *m_data;
    int m_size;
};

// Registers the resources linked into the settings library (the default
// database and the macro libraries the schema set-up imports). Safe to call
// any number of times.
void registerEmbeddedResources();

// The default configuration database that is written as "config.db" when the
// file is missing. Empty (size 0) only when the resource is missing from the
// build, which the tests guard against.
class config : public EmbedFile
{
public:
    config();
};
