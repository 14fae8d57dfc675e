#include "app/AApplication.h"

#include "buildinfo_generated.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ProgramsOrchestrator.h"
#include "visualizer/OctantView.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QTranslator>

namespace {
AApplication *g_instance = nullptr;
}

AApplication::AApplication(QObject *application)
    : Postable(application)
    , m_application(application)
    , m_inner(new QObject())
{
    m_inner->setObjectName(QStringLiteral("AApplicationInner"));
    g_instance = this;
    loadTranslations();

    QCoreApplication::setApplicationName(QStringLiteral("Quorvel Millrook"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.4"));
    const QString describe = QStringLiteral(QCNC_GIT_DESCRIBE);
    m_buildInfo = parseBuildInfo(describe, QStringLiteral(QCNC_BUILD_DATE), QStringLiteral(QCNC_BUILD_TIME));
    qDebug() << qPrintable(describe) << "build" << m_buildInfo.buildNumber << "revision" << m_buildInfo.revision
             << m_buildInfo.buildDate << m_buildInfo.buildTime;

    // Queued before anything the rest of the construction queues, so it runs first.
    post([this]() { deferredStart(); });
}

AApplication::~AApplication()
{
    // Deleted before the inner object so that their destructors still find
    // the octant and the orchestrator alive. The controller's going must not
    // reach the axis factors through its configuration.
    if (m_controller && m_controller->config())
        QObject::disconnect(m_controller->config(), nullptr, m_inner, nullptr);
    delete m_controller;
    m_controller = nullptr;
    delete m_machineDescriptor;
    m_machineDescriptor = nullptr;
    delete m_inner;
    if (g_instance == this)
        g_instance = nullptr;
}

AApplication *AApplication::instance()
{
    return g_instance;
}

AApplication::BuildInfo AApplication::parseBuildInfo(const QString &describe, const QString &date, const QString &time)
{
    static const QRegularExpression pattern(QStringLiteral("(v\\d+\\.\\d+)\\-(\\d+)\\-g([a-f,0-9]{7,7})"));
    BuildInfo info;
    const QRegularExpressionMatch match = pattern.match(describe);
    if (match.hasMatch()) {
        info.buildNumber = match.captured(2);
        info.revision = match.captured(3);
    }
    info.buildDate = QLocale(QStringLiteral("en_US"))
                         .toDate(date.simplified(), QStringLiteral("MMM d yyyy"))
                         .toString(QStringLiteral("yyyy-MM-dd"));
    info.buildTime = time;
    return info;
}

bool AApplication::isWindows7OrNewer()
{
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::Windows7.type()
           && current >= QOperatingSystemVersion::Windows7;
}

void AApplication::loadTranslations()
{
    const QString lang = QLocale().name().left(2);
    qDebug() << "locale:" << lang;
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/translations/");
    installTranslation(dir + QStringLiteral("trans_") + lang + QStringLiteral(".qm"));
    installTranslation(dir + QStringLiteral("qt_") + lang + QStringLiteral(".qm"));
}

void AApplication::installTranslation(const QString &fileName)
{
    if (!QFile::exists(fileName))
        return;
    auto *translator = new QTranslator(m_inner);
    if (translator->load(fileName))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void AApplication::deferredStart()
{
    m_machineDescriptor = new machine::MachineDescriptor(m_inner);
    m_controller = new controller::Controller(m_inner);
    m_octantView = new OctantView(m_inner);
    m_programsOrchestrator = new ProgramsOrchestrator(m_inner);
    startUp();
    post([this]() { showUi(); });
    m_starting = false;
}

void AApplication::startUp()
{
    // The octant's axis factors follow the machine kind and, on a lathe, the
    // mirroring bit of the controller's miscellaneous settings. Nothing is
    // computed here: the machine kind is set later in the start-up, and that
    // first change computes them.
    QObject::connect(m_machineDescriptor, &machine::MachineDescriptor::changed, m_inner,
                     [this]() { updateAxisFactors(); });
    if (controller::config::Config *config = m_controller->config()) {
        QObject::connect(config, &controller::config::Config::changed, m_inner,
                         [this](const controller::config::Config::SPtr &difference) {
                             if (difference && difference->contains(controller::config::ConfigKeys::MISC_SETTINGS))
                                 updateAxisFactors();
                         });
    }
}

void AApplication::updateAxisFactors()
{
    // Before the machine kind is chosen nothing is mirrored.
    const int machineType = m_machineDescriptor->machine() ? int(m_machineDescriptor->machineType()) : int(machine::Gantry);
    const std::array<float, 3> factors = axisFactors(machineType, m_controller ? m_controller->config() : nullptr);
    m_octantView->setAxisFactors(factors[0], factors[1], factors[2]);
}

std::array<float, 3> AApplication::axisFactors(int machineType, const controller::config::Config *config)
{
    std::array<float, 3> factors{1, 1, 1};
    if (machineType != machine::Lathe || !config)
        return factors;
    // The configuration holds every key from its creation; a partial one
    // (never the controller's) reads as "no mirroring".
    constexpr int key = controller::config::ConfigKeys::MISC_SETTINGS;
    if (!config->contains(key))
        return factors;
    const QString text = config->value(key);
    controller::config::checkInt(text);
    constexpr int mirrorBit = 0x2;
    if (text.toInt(nullptr, 10) & mirrorBit)
        factors[1] = -1;
    return factors;
}
