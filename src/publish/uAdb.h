#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QProcess;

// A phone or emulator as "adb devices -l" lists it.
struct TAdbDevice
{
    QString serial;
    // "device" when it takes commands; else "unauthorized", "offline", "no permissions (...)" and the like.
    QString state;
    // "Pixel 7": the model as adb lists it, its underscores made spaces again; empty when adb does not know it.
    QString model;

    bool ready() const { return state == QLatin1String("device"); }
    // The model, or the serial number when adb does not know the model.
    QString name() const { return model.isEmpty() ? serial : model; }
    bool operator==(const TAdbDevice&) const = default;
};

// The devices of "adb devices -l"'s output, in its order; the daemon's own lines ("* daemon started") are skipped.
QList<TAdbDevice> ParseAdbDevices(const QString& output);

// What became of "adb install -r": adb prints "Success", or the package manager's failure code in brackets.
enum class TAdbOutcome
{
    Installed,
    // INSTALL_FAILED_UPDATE_INCOMPATIBLE: the phone has the package signed with another key.
    OtherKey,
    // INSTALL_FAILED_VERSION_DOWNGRADE: the phone has a higher version code.
    Downgrade,
    // INSTALL_FAILED_INSUFFICIENT_STORAGE
    NoSpace,
    // The phone said no: installs over USB not allowed (INSTALL_FAILED_USER_RESTRICTED), the question on the phone
    // turned down (INSTALL_FAILED_ABORTED), or its verifier refused the app.
    Refused,
    // The phone has not allowed USB debugging from this computer.
    Unauthorized,
    // The phone went away or stopped answering.
    Gone,
    Failed,
};

struct TAdbInstallResult
{
    TAdbOutcome outcome = TAdbOutcome::Failed;
    // adb's own words for a failure, as the details of the message.
    QString detail;
    // From "Update version code N is older than current M", when the phone tells them; else -1.
    qint64 appVersion = -1;
    qint64 phoneVersion = -1;
};

// Reads what "adb install -r" printed (standard output and error together) and its exit code.
TAdbInstallResult ReadAdbInstall(const QString& output, int exitCode);
// The outcome in words for the person at the computer, about the phone named phone.
QString AdbInstallText(const TAdbInstallResult& result, const QString& phone);
// What keeps the listed devices from taking the app, in words; empty when one is ready or none is listed.
QString AdbDeviceProblem(const QList<TAdbDevice>& devices);

// The command lines run, without the program: listing with models, and installing over an installed app.
QStringList AdbListArguments();
QStringList AdbInstallArguments(const QString& serial, const QString& apk);

Q_DECLARE_METATYPE(TAdbDevice)
Q_DECLARE_METATYPE(TAdbInstallResult)

// adb on the PATH (Debian's package "adb"); empty when there is none.
QString FindAdb();

// Watches for phones on USB while asked to and installs an APK on one, each adb run a child process of its own,
// so that the window goes on while adb works.
class TAdb : public QObject
{
    Q_OBJECT

public:
    explicit TAdb(QObject* parent = nullptr);
    ~TAdb() override;

    // Whether adb is there at all.
    bool available() const { return !m_program.isEmpty(); }
    // Lists the devices now and then every few seconds, until stopped.
    void watch(bool on);
    const QList<TAdbDevice>& devices() const { return m_devices; }

    // Starts "adb -s SERIAL install -r APK"; false when an install runs already or adb is not there.
    bool install(const TAdbDevice& device, const QString& apk);
    bool installing() const { return m_install != nullptr; }

    // How often the phones are looked for, and how long an adb run may take; tests shorten them.
    static void SetIntervals(int listMilliseconds, int installSeconds);

signals:
    void devicesChanged(const QList<TAdbDevice>& devices);
    void installFinished(const TAdbInstallResult& result);

private:
    void list();
    // Starts adb with arguments, killed after seconds; done runs once it has ended or failed to start.
    QProcess* run(const QStringList& arguments, int seconds, const std::function<void()>& done);

    QString m_program;
    QList<TAdbDevice> m_devices;
    bool m_watching = false;
    bool m_listedOnce = false;
    QTimer m_timer;
    QProcess* m_list = nullptr;
    QProcess* m_install = nullptr;
};
