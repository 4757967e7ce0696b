/*
 * Makes the protobuf parts of an app bundle from template bytes. Each part is parsed, the app's
 * values are written over the attributes found in it, and it is serialized again. A missing
 * element or attribute raises msgBundleTemplateDamaged, naming the part. BundleModules places each
 * music in the base module or in a pack, and AssetPackName names the packs.
 */
#include "uBundle.h"

#include "uGlobal.h"
#include "uLanguage.h"
#include "uMessages.h"
#include "uMusicInfo.h"

#include <QFileInfo>

#include "proto/Resources.pb.h"
#include "proto/config.pb.h"

#include <functional>

namespace {
// The manifest's package and split attributes are looked up with an empty namespace instead of
// this one.
const std::string AndroidNamespace = "http://schemas.android.com/apk/res/android";

// The first element named name in the tree, depth first; null when there is none.
aapt::pb::XmlElement* findElement(aapt::pb::XmlElement* element, const std::string& name)
{
    if (element->name() == name) {
        return element;
    }
    // Only element children are searched; text nodes are skipped. A parent is matched before its
    // children.
    for (aapt::pb::XmlNode& child : *element->mutable_child()) {
        if (child.has_element()) {
            if (aapt::pb::XmlElement* found = findElement(child.mutable_element(), name)) {
                return found;
            }
        }
    }
    return nullptr;
}

aapt::pb::XmlAttribute* findAttribute(aapt::pb::XmlElement* element, const std::string& namespaceUri,
                                      const std::string& name)
{
    // A null element is accepted, so a findElement that found nothing comes back as null here and
    // then becomes a template fault in setText or setInteger.
    if (element != nullptr) {
        for (aapt::pb::XmlAttribute& attribute : *element->mutable_attribute()) {
            if (attribute.namespace_uri() == namespaceUri && attribute.name() == name) {
                return &attribute;
            }
        }
    }
    return nullptr;
}

// RaiseMessage's result is never reached: setText and setInteger use the attribute right after
// this call, relying on it not returning.
[[noreturn]] void templateFault(const char* what)
{
    RaiseMessage(msgBundleTemplateDamaged, { QString::fromLatin1(what) });
}

aapt::pb::XmlNode parseDocument(const QByteArray& bytes)
{
    aapt::pb::XmlNode document;
    // Used for both the base manifest and asset pack manifests. Bytes that do not parse, have no
    // root element, or whose root is not "manifest" are refused.
    if (!document.ParseFromArray(bytes.constData(), int(bytes.size())) || !document.has_element()
        || document.element().name() != "manifest") {
        templateFault("manifest");
    }
    return document;
}

void setText(aapt::pb::XmlElement* element, const std::string& namespaceUri, const std::string& name,
             const QString& value, const char* what)
{
    aapt::pb::XmlAttribute* attribute = findAttribute(element, namespaceUri, name);
    if (attribute == nullptr) {
        templateFault(what);
    }
    attribute->set_value(value.toStdString());
}

void setInteger(aapt::pb::XmlElement* element, const std::string& name, qint32 value, const char* what)
{
    aapt::pb::XmlAttribute* attribute = findAttribute(element, AndroidNamespace, name);
    // Only the compiled primitive value is replaced. An attribute without one, such as a plain
    // string, is taken as a damaged template.
    if (attribute == nullptr || !attribute->has_compiled_item() || !attribute->compiled_item().has_prim()) {
        templateFault(what);
    }
    attribute->mutable_compiled_item()->mutable_prim()->set_int_decimal_value(value);
}

QByteArray serialized(const google::protobuf::MessageLite& message)
{
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}
} // namespace

bool IsBundlePath(const QString& path)
{
    return path.endsWith(QLatin1String(".aab"), Qt::CaseInsensitive);
}

QByteArray BundleManifest(const QByteArray& templateManifest, const TBundleManifestValues& values)
{
    aapt::pb::XmlNode document = parseDocument(templateManifest);
    aapt::pb::XmlElement* manifest = document.mutable_element();
    setText(manifest, std::string(), "package", values.package, "package");
    setInteger(manifest, "versionCode", values.versionCode, "version code");
    setText(manifest, AndroidNamespace, "versionName", values.versionName, "version name");
    setText(findElement(manifest, "application"), AndroidNamespace, "label", values.label, "application label");
    setText(findElement(manifest, "activity"), AndroidNamespace, "label", values.label, "activity label");
    // With minSdk 0, the template's uses-sdk stays as it is and need not exist.
    if (values.minSdk > 0) {
        setInteger(findElement(manifest, "uses-sdk"), "minSdkVersion", values.minSdk, "minimum API level");
    }
    return serialized(document);
}

QByteArray BundleResourceTable(const QByteArray& templateTable, const QString& package)
{
    aapt::pb::ResourceTable table;
    // Exactly one package is expected; that is the one renamed.
    if (!table.ParseFromArray(templateTable.constData(), int(templateTable.size())) || table.package_size() != 1) {
        templateFault("resource table");
    }
    table.mutable_package(0)->set_package_name(package.toStdString());
    return serialized(table);
}

QByteArray AssetPackManifest(const QByteArray& templatePackManifest, const QString& package, const QString& packName)
{
    aapt::pb::XmlNode document = parseDocument(templatePackManifest);
    setText(document.mutable_element(), std::string(), "package", package, "asset pack package");
    setText(document.mutable_element(), std::string(), "split", packName, "asset pack name");
    return serialized(document);
}

QByteArray BundleConfig()
{
    android::bundle::BundleConfig config;
    // The format of the bundle tool of that version, which Google Play reads.
    config.mutable_bundletool()->set_version("1.17.2");
    android::bundle::Compression* compression = config.mutable_compression();
    // Every file under assets/ is stored uncompressed.
    compression->add_uncompressed_glob("assets/**");
    compression->set_install_time_asset_module_default_compression(android::bundle::Compression::UNCOMPRESSED);
    return serialized(config);
}

void CheckBundleMusics(const TMusicInfoPool& musics)
{
    for (const TMusicInfo* entry : musics.list()) {
        if (QFileInfo(entry->MusicFile()).size() > BundlePackBytes) {
            RaiseMessage(msgBundleMusicTooLarge, { entry->MusicFile() });
        }
    }
}

QList<int> BundleModules(const QList<qint64>& musicBytes, qint64 baseBytes)
{
    QList<int> modules;
    int pack = 0;
    qint64 packBytes = 0;
    for (const qint64 bytes : musicBytes) {
        // In list order: once a music has gone into a pack, the ones after it do too.
        if (pack == 0 && baseBytes + bytes <= BundleBaseBytes) {
            baseBytes += bytes;
            modules.append(0);
            continue;
        }
        // A music too large for any pack does not open a pack. If it comes while pack is still 0,
        // the musics after it can still go into the base.
        if (bytes > BundlePackBytes) {
            modules.append(-1);
            continue;
        }
        // A new pack starts for the first music that misses the base, or when the current pack
        // would pass BundlePackBytes.
        if (pack == 0 || packBytes + bytes > BundlePackBytes) {
            ++pack;
            packBytes = 0;
        }
        packBytes += bytes;
        modules.append(pack);
    }
    return modules;
}

QString AssetPackName(int pack)
{
    // For example, pack 2 gives "music_pack_2".
    return QStringLiteral("music_pack_%1").arg(pack);
}
