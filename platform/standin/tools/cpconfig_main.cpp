// cpconfig of the crypto-provider on the simulated Mac. Settings live in
// etc/opt/cprocsp/config.json as {"SECTION": {"NAME": {"type": ..., "values": [...]}}}.
//   cpconfig -ini SECTION -add multistring NAME VALUE...  adds the values not yet present
//   cpconfig -ini SECTION -add string NAME VALUE          sets the value
//   cpconfig -ini SECTION -get NAME                       prints the values, one a line
// Changing settings needs administrator rights. -get is for the tests to look at the simulated
// Mac: the program asks the tool nothing read-only, since what a real one answers is not
// documented.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/standin/sysroot.h"
#include "platform/standin/tools/tool.h"

using namespace Sorvane::Standin;

namespace {

constexpr char kTool[] = "cpconfig";

int Usage() {
    return Fail(kTool, QStringLiteral("usage: cpconfig -ini SECTION -add multistring|string NAME "
                                      "VALUE... | -ini SECTION -get NAME"));
}

}  // namespace

// Reads the whole settings file, then either prints one parameter or changes it and writes
// everything back. Both forms share the leading "-ini SECTION", so the section is taken before the
// action is known.
int main(int argc, char** argv) {
    const QStringList args = ToolArguments(argc, argv);
    if (FailureInjected(ToolSysroot(), kTool, args)) {
        return Fail(kTool, QStringLiteral("injected failure"));
    }
    // Four arguments are the least either form needs, which makes args[2] and args[3] valid below.
    // The section name must start with a backslash.
    if (args.size() < 4 || args[0] != QLatin1String("-ini") ||
        !args[1].startsWith(QLatin1Char('\\'))) {
        return Usage();
    }
    const QString section = args[1];
    const QString root = ToolSysroot();
    if (root.isEmpty()) {
        return Fail(kTool, QStringLiteral("not inside a simulated Mac"));
    }
    const QString path = InSysroot(root, kCryptoConfigFile);
    QJsonObject config;
    QFile file(path);
    // A missing file counts as empty settings: -get then finds no parameter, and -add creates the
    // file. A damaged file stops both, so -add does not replace it with a new one.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            return Fail(kTool, QStringLiteral("cannot read ") + path);
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isObject()) {
            return Fail(kTool, QStringLiteral("damaged settings file ") + path);
        }
        config = document.object();
    }
    // An unknown section gives an empty object, which -add fills and inserts.
    QJsonObject params = config.value(section).toObject();

    // Handled before the rights check, so reading needs no administrator rights.
    if (args[2] == QLatin1String("-get") && args.size() == 4) {
        if (!params.contains(args[3])) {
            return Fail(kTool, QStringLiteral("no parameter ") + args[3] + QStringLiteral(" in ") +
                                   section);
        }
        for (const auto& v :
             params.value(args[3]).toObject().value(QStringLiteral("values")).toArray()) {
            Out(v.toString());
        }
        return 0;
    }
    // Six arguments are -ini, the section, -add, the type, the name and at least one value.
    if (args[2] != QLatin1String("-add") || args.size() < 6) {
        return Usage();
    }
    const QString type = args[3];
    const QString name = args[4];
    const QStringList values = args.mid(5);
    if ((type != QLatin1String("multistring") && type != QLatin1String("string")) ||
        (type == QLatin1String("string") && values.size() != 1)) {
        return Usage();
    }
    // Checked after the syntax, so a malformed command gets the usage text whatever the caller's
    // rights.
    if (!IsPrivileged()) {
        return Fail(kTool, QStringLiteral("Insufficient rights to change machine settings"));
    }
    QJsonObject param = params.value(name).toObject();
    // Stored values are kept only when both the old and the new type are multistring. In the other
    // cases the list starts empty, so a string is replaced, and a string turned into a multistring
    // loses its old value.
    QJsonArray held = type == QLatin1String("multistring") &&
                              param.value(QStringLiteral("type")).toString() == type
                          ? param.value(QStringLiteral("values")).toArray()
                          : QJsonArray();
    for (const QString& value : values) {
        // With "a" and "b" stored, adding "b" and "c" gives "a", "b", "c". New values go to the
        // end in the order given, and a value repeated on the command line is added once.
        if (!held.contains(value)) {
            held.append(value);
        }
    }
    param.insert(QStringLiteral("type"), type);
    param.insert(QStringLiteral("values"), held);
    // The JSON objects here are copies, so the change has to be put back level by level: parameter
    // into section, section into config. Other sections and parameters are written back as they
    // were read.
    params.insert(name, param);
    config.insert(section, params);
    QString error;
    if (!WriteFileAtomically(path, QJsonDocument(config).toJson(), &error)) {
        return Fail(kTool, error);
    }
    return 0;
}
