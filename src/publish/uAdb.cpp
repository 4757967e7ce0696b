/*
 * Runs adb as child processes and turns its text into device lists and install outcomes. watch()
 * starts a chain: list() runs "adb devices -l", and its done callback parses the output, emits
 * devicesChanged and restarts the single-shot timer, whose timeout calls list() again. install()
 * runs one "adb install -r" at a time and reads its output with ReadAdbInstall before emitting
 * installFinished. m_list and m_install hold the running process and are null when none runs,
 * which keeps runs of each kind from overlapping.
 */
#include "uAdb.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

namespace {
// Shared by every TAdb through SetIntervals, and atomic so that a store from any thread is read
// whole; milliseconds between listings here, seconds allowed for an install below.
std::atomic<int> g_listInterval { 2000 };
std::atomic<int> g_installLimit { 15 * 60 };
// Listing starts adb's daemon the first time, which takes a few seconds.
constexpr int ListLimit = 60;

const QRegularExpression& failurePattern()
{
    // "Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Downgrade detected: ...]"
    static const QRegularExpression pattern(QStringLiteral(R"(Failure \[([A-Z0-9_]+)(?::\s*([^\]\n]*))?\]?)"));
    return pattern;
}

// The last line the text holds, trimmed, that tells something: not adb's daemon notes nor its progress.
QString lastWords(const QString& output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    // Scans from the end; if every line is a daemon note or progress, the whole output, trimmed,
    // is returned instead, so "* daemon started" alone comes back as is.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = line->trimmed();
        if (!text.isEmpty() && !text.startsWith(u'*') && !text.startsWith(QLatin1String("Performing "))) {
            return text;
        }
    }
    return output.trimmed();
}
} // namespace

QList<TAdbDevice> ParseAdbDevices(const QString& output)
{
    // A line is the serial, the state (which may be several words: "no permissions (...); see [...]"), then
    // with -l the fields "usb:1-1 product:... model:... device:... transport_id:N".
    static const QRegularExpression field(QStringLiteral(R"(^(usb|product|model|device|transport_id|features):)"));
    QList<TAdbDevice> devices;
    // Stays false until the header line, so warnings and daemon notes printed before it are never
    // taken for devices.
    bool listing = false;
    const QStringList lines = output.split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("List of devices attached"))) {
            listing = true;
            continue;
        }
        if (!listing || line.isEmpty() || line.startsWith(u'*')) {
            continue;
        }
        // The state runs from the second word up to the first word that names a field: "R58M
        // unauthorized usb:1-1 transport_id:2" gives serial "R58M" and state "unauthorized".
        const QStringList words = line.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts);
        // A line holding a serial alone has no state and is skipped.
        if (words.size() < 2) {
            continue;
        }
        TAdbDevice device;
        device.serial = words.first();
        QStringList state;
        qsizetype i = 1;
        for (; i < words.size() && !field.match(words.at(i)).hasMatch(); ++i) {
            state.append(words.at(i));
        }
        device.state = state.join(u' ');
        for (; i < words.size(); ++i) {
            if (words.at(i).startsWith(QLatin1String("model:"))) {
                // mid(6) drops "model:", so "model:Pixel_7" becomes "Pixel 7".
                device.model = words.at(i).mid(6).replace(u'_', u' ');
            }
        }
        devices.append(device);
    }
    return devices;
}

TAdbInstallResult ReadAdbInstall(const QString& output, int exitCode)
{
    TAdbInstallResult result;
    // A Failure line decides the outcome even when adb exited with 0.
    const QRegularExpressionMatch failure = failurePattern().match(output);
    if (!failure.hasMatch()) {
        static const QRegularExpression success(QStringLiteral(R"((^|\n)Success\s*($|\n))"));
        // Both a zero exit code and a line that is just "Success" are needed.
        if (exitCode == 0 && success.match(output).hasMatch()) {
            result.outcome = TAdbOutcome::Installed;
            return result;
        }
        // Without a failure code the outcome stays Failed unless the text names an unauthorized or
        // missing device; "unauthorized" is tested first, so it wins when both appear.
        result.detail = lastWords(output);
        if (output.contains(QLatin1String("unauthorized"))) {
            result.outcome = TAdbOutcome::Unauthorized;
        } else if (output.contains(QLatin1String("device offline")) || output.contains(QLatin1String("not found"))
                   || output.contains(QLatin1String("no devices/emulators found"))) {
            result.outcome = TAdbOutcome::Gone;
        }
        return result;
    }
    const QString code = failure.captured(1);
    result.detail = failure.captured(0).trimmed();
    // Restores the bracket that the optional "\]?" let go missing.
    if (!result.detail.endsWith(u']')) {
        result.detail += u']';
    }
    if (code == QLatin1String("INSTALL_FAILED_UPDATE_INCOMPATIBLE")
        || code == QLatin1String("INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES")
        || code == QLatin1String("INSTALL_FAILED_SHARED_USER_INCOMPATIBLE")) {
        result.outcome = TAdbOutcome::OtherKey;
    } else if (code == QLatin1String("INSTALL_FAILED_VERSION_DOWNGRADE")) {
        result.outcome = TAdbOutcome::Downgrade;
        // "Update version code 5 is older than current 7" gives appVersion 5 and phoneVersion 7;
        // without a match both stay -1.
        static const QRegularExpression versions(QStringLiteral(R"(version code (\d+) is older than current (\d+))"));
        const QRegularExpressionMatch numbers = versions.match(failure.captured(2));
        if (numbers.hasMatch()) {
            result.appVersion = numbers.captured(1).toLongLong();
            result.phoneVersion = numbers.captured(2).toLongLong();
        }
    } else if (code == QLatin1String("INSTALL_FAILED_INSUFFICIENT_STORAGE")) {
        result.outcome = TAdbOutcome::NoSpace;
    } else if (code == QLatin1String("INSTALL_FAILED_USER_RESTRICTED")
               || code == QLatin1String("INSTALL_FAILED_ABORTED")
               || code == QLatin1String("INSTALL_FAILED_VERIFICATION_FAILURE")) {
        result.outcome = TAdbOutcome::Refused;
    }
    return result;
}

QString AdbInstallText(const TAdbInstallResult& result, const QString& phone)
{
    switch (result.outcome) {
    case TAdbOutcome::Installed:
        return Msg(msgAdbInstalled, { phone });
    case TAdbOutcome::OtherKey:
        return Msg(msgAdbOtherKey, { phone });
    case TAdbOutcome::Downgrade:
        // phoneVersion stays -1 when ReadAdbInstall found no version codes, and then no numbers
        // are shown.
        if (result.phoneVersion >= 0) {
            return Msg(msgAdbDowngrade, { phone }) + u' '
                + Msg(msgAdbVersionCodes, { result.phoneVersion, result.appVersion });
        }
        return Msg(msgAdbDowngrade, { phone });
    case TAdbOutcome::NoSpace:
        return Msg(msgAdbNoSpace, { phone });
    case TAdbOutcome::Refused:
        return Msg(msgAdbRefused, { phone });
    case TAdbOutcome::Unauthorized:
        return Msg(msgAdbUnauthorized);
    case TAdbOutcome::Gone:
        return Msg(msgAdbGone, { phone });
    case TAdbOutcome::Failed:
        break;
    }
    // Failed breaks out of the switch and gets the generic message carrying adb's own words.
    return Msg(msgAdbFailed, { phone, result.detail });
}

QString AdbDeviceProblem(const QList<TAdbDevice>& devices)
{
    // No devices, or at least one ready, means there is nothing to report; otherwise only the
    // first device's state is described.
    if (devices.isEmpty()
        || std::any_of(devices.cbegin(), devices.cend(), [](const TAdbDevice& device) { return device.ready(); })) {
        return QString();
    }
    const TAdbDevice& device = devices.first();
    if (device.state == QLatin1String("unauthorized") || device.state == QLatin1String("authorizing")) {
        return Msg(msgAdbUnauthorized);
    }
    if (device.state.startsWith(QLatin1String("no permissions"))) {
        return Msg(msgAdbNoPermission);
    }
    // name() falls back to the serial when adb listed no model.
    return Msg(msgAdbOffline, { device.name(), device.state });
}

QStringList AdbListArguments()
{
    return { QStringLiteral("devices"), QStringLiteral("-l") };
}

QStringList AdbInstallArguments(const QString& serial, const QString& apk)
{
    // -s aims the install at one serial even when several devices are attached.
    return { QStringLiteral("-s"), serial, QStringLiteral("install"), QStringLiteral("-r"), apk };
}

QString FindAdb()
{
    // Empty when adb is not on the PATH; available() is then false, and watch() and install() do
    // nothing.
    return QStandardPaths::findExecutable(QStringLiteral("adb"));
}

void TAdb::SetIntervals(int listMilliseconds, int installSeconds)
{
    // New values apply to the next timer start or install run, not to one already going.
    g_listInterval.store(listMilliseconds);
    g_installLimit.store(installSeconds);
}

TAdb::TAdb(QObject* parent)
    : QObject(parent)
    , m_program(FindAdb())
{
    // Single-shot, so the next listing is scheduled only after the previous one has ended, and a
    // slow adb never piles up runs.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { list(); });
}

TAdb::~TAdb()
{
    for (QProcess* process : { m_list, m_install }) {
        if (process != nullptr) {
            // Disconnected before the kill, so that the done callbacks never run on an object
            // being destroyed; each process gets up to 5 seconds to end.
            process->disconnect(this);
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }
}

void TAdb::watch(bool on)
{
    // Asking to watch without adb counts as not watching.
    m_watching = on && available();
    if (!m_watching) {
        m_timer.stop();
        return;
    }
    // A running listing or a pending timer already keeps the chain going.
    if (m_list == nullptr && !m_timer.isActive()) {
        list();
    }
}

QProcess* TAdb::run(const QStringList& arguments, int seconds, const std::function<void()>& done)
{
    auto* process = new QProcess(this);
    // Once, whether adb ended or never started; queued, so that a start failing at once is told after run() has
    // returned.
    connect(process, &QProcess::finished, this, done);
    connect(
        process, &QProcess::errorOccurred, this,
        [done](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                done();
            }
        },
        Qt::QueuedConnection);
    // Merged, so that messages adb prints on standard error are read by readAll with the rest.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(m_program);
    process->setArguments(arguments);
    // A run that hangs (a phone that stopped answering in the middle) is ended.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, [process] { process->kill(); });
    limit->start(std::chrono::seconds(seconds));
    process->start(QIODevice::ReadWrite);
    // Closing input right away lets any adb step that reads standard input see its end.
    process->closeWriteChannel();
    return process;
}

void TAdb::list()
{
    if (!m_watching || m_list != nullptr) {
        return;
    }
    m_list = run(AdbListArguments(), ListLimit, [this] {
        // Cleared first, so that list() and watch() called from a devicesChanged handler see no
        // listing running.
        QProcess* process = m_list;
        m_list = nullptr;
        const bool ok = process->error() != QProcess::FailedToStart && process->exitStatus() == QProcess::NormalExit;
        // A failed run keeps the earlier list, so it emits only when nothing was listed before,
        // and then the empty list.
        const QList<TAdbDevice> devices = ok ? ParseAdbDevices(DecodeTextWithBom(process->readAll())) : m_devices;
        process->deleteLater();
        if (devices != m_devices || !m_listedOnce) {
            m_devices = devices;
            m_listedOnce = true;
            emit devicesChanged(m_devices);
        }
        // A handler that called watch(false) stops the chain here.
        if (m_watching) {
            m_timer.start(g_listInterval.load());
        }
    });
}

bool TAdb::install(const TAdbDevice& device, const QString& apk)
{
    // Returns false without starting when adb is missing or another install runs.
    if (!available() || m_install != nullptr) {
        return false;
    }
    m_install = run(AdbInstallArguments(device.serial, apk), g_installLimit.load(), [this] {
        QProcess* process = m_install;
        m_install = nullptr;
        TAdbInstallResult result;
        // adb never started: the outcome stays Failed with Qt's error text.
        if (process->error() == QProcess::FailedToStart) {
            result.detail = process->errorString();
        } else if (process->exitStatus() != QProcess::NormalExit) {
            result.detail = lastWords(DecodeTextWithBom(process->readAll()));
            if (result.detail.isEmpty()) {
                result.detail = process->errorString();
            }
        } else {
            result = ReadAdbInstall(DecodeTextWithBom(process->readAll()), process->exitCode());
        }
        // deleteLater, since this runs inside a signal of the process itself.
        process->deleteLater();
        emit installFinished(result);
    });
    return true;
}
