#include "settings/EmbedFile.h"

#include <QResource>

// The resource lives in this static library; naming its initialiser here
// keeps the linker from dropping it from programs that use the database.
static void initConfigResource()
{
    Q_INIT_RESOURCE(config_db);
}

void registerEmbeddedResources()
{
    static const bool registered = []() {
        initConfigResource();
        return true;
    }();
    Q_UNUSED(registered)
}

EmbedFile::EmbedFile(const unsigned char *data, int size)
    : m_data(data)
    , m_size(data ? size : 0)
{
}

EmbedFile::~EmbedFile() = default;

QByteArray EmbedFile::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_data), m_size);
}

QString EmbedFile::toString() const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(m_data), m_size);
}

namespace {

// The image is stored uncompressed so that the resource bytes can be used in
// place; should a build compress it anyway, an uncompressed copy is kept for
// the life of the process.
const QByteArray &defaultDatabaseImage()
{
    static const QByteArray image = []() {
        registerEmbeddedResources();
        QResource resource(QStringLiteral(":/db/config.db"));
        if (!resource.isValid())
            return QByteArray();
        if (resource.compressionAlgorithm() != QResource::NoCompression)
            return resource.uncompressedData();
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), int(resource.size()));
    }();
    return image;
}

} // namespace

config::config()
    : EmbedFile(reinterpret_cast<const unsigned char *>(defaultDatabaseImage().constData()), defaultDatabaseImage().size())
{
}
