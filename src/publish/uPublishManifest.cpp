// The manifest of the built app: version code patched in place, then the strings rewritten by Manifest.jar.
#include "uAppResource.h"
#include "uFindJre.h"
#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uPackageRules.h"
#include "uPublish.h"
#include "uStop.h"
#include "uUserConfig.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

// Reports failure by leaving stagedFolder empty rather than by raising; StartCustomizeManifest
// turns that into msgManifestFailed.
void TPublish::PatchVersionCode(const QString& templateRoot, QString& stagedFolder)
{
    // Cleared first, so that every early return below reads as failure.
    stagedFolder.clear();
    // Without a build folder of its own, the shared scratch folder is used.
    const QString stagingFolder = m_stagingFolder.isEmpty() ? PublishScratchFolder() : m_stagingFolder;
    QFile source(AddBackslash(templateRoot) + QStringLiteral("AndroidManifest.xml"));
    if (!source.open(QIODevice::ReadOnly)) {
        return;
    }
    QByteArray manifest = source.readAll();
    const qint64 position = fBookResource->VersionCodePosition();
    // A manifest too short to hold the value at its place is not the template this build knows.
    if (source.error() != QFileDevice::NoError || position < 0 || position + 4 > manifest.size()) {
        return;
    }
    // Overwrites four bytes in place with the little-endian value: version code 7 becomes 07 00 00
    // 00.
    qToLittleEndian<qint32>(CurrentUser->VersionCode(), manifest.data() + position);
    ForceDirectories(stagingFolder);
    // QSaveFile writes aside and renames on commit, so a failed write leaves no partial manifest
    // under the name.
    QSaveFile destination(stagingFolder + QStringLiteral("AndroidManifest.xml"));
    if (!destination.open(QIODevice::WriteOnly) || destination.write(manifest) != manifest.size()
        || !destination.commit()) {
        return;
    }
    stagedFolder = stagingFolder;
}

void TPublish::CustomizeManifest(const QString& templateRoot, const QString& workFolder)
{
    // The tool lives until the end of this statement, which waits for it.
    FinishCustomizeManifest(*StartCustomizeManifest(templateRoot, workFolder));
}

std::unique_ptr<TConsoleTool> TPublish::StartCustomizeManifest(const QString& templateRoot, const QString& workFolder)
{
    QString stagedFolder;
    PatchVersionCode(templateRoot, stagedFolder);
    if (stagedFolder.isEmpty()) {
        RaiseMessage(msgManifestFailed);
    }
    const QString packageName = AppPackageName(CurrentUser->PackagePrefix(), CurrentUser->packageName());
    // Each value travels as one argument of its own, so blanks and double quotes in names arrive intact.
    const QStringList arguments {
        AddBackslash(stagedFolder),
        AddBackslash(workFolder),
        packageName,
        QString::number(fBookResource->PackageIndex()),
        CurrentUser->ApplicationName(),
        QString::number(fBookResource->AppIndex()),
        CurrentUser->ApplicationName(),
        QString::number(fBookResource->ShowIndex()),
        CurrentUser->VersionName(),
        QString::number(fBookResource->VersionNameIndex()),
    };
    // The tool runs in ToolsFolder under the stop flag and the Java tools' time limit.
    return std::make_unique<TConsoleTool>(JavaToolCommand(QStringLiteral("Manifest.jar"), arguments), ToolsFolder(),
                                          JavaToolEnvironment(), TToolLimits { m_stop, JavaToolTimeLimit() });
}

void TPublish::FinishCustomizeManifest(TConsoleTool& tool)
{
    int exitCode = 0;
    QString output;
    try {
        tool.wait(exitCode, output);
    } catch (const TToolTimedOut& timedOut) {
        // A timeout becomes a message naming the tool and the seconds it was given.
        RaiseMessage(msgToolTimedOut, { QStringLiteral("Manifest.jar"), timedOut.seconds() });
    }
    // Failure is judged by the tool's text: any output containing "Exception" is raised whole as
    // the error.
    if (output.contains(QLatin1String("Exception"))) {
        throw GeneralError(output);
    }
}
