// The bash completion script of kelvarin-cli, made from the command and option tables so that
// it knows every command, option and argument the parser does.
#include "cli/Commands.h"

#include <QMap>

namespace kelvarin {

namespace {

// How the script completes a word of this kind: a file name, one of fixed words, or nothing
// (free text such as a height).
QString completionKind(ArgKind kind) {
    // The returned names must match the case labels in scriptEnd; "none" reaches its "*) return"
    // branch, so nothing is offered for free text.
    switch (kind) {
    case ArgKind::File:
    case ArgKind::Picture:
    case ArgKind::Out:
    case ArgKind::Folder:
        return QStringLiteral("file");
    case ArgKind::Game:
        return QStringLiteral("game");
    case ArgKind::Grid:
        return QStringLiteral("grid");
    case ArgKind::Level:
        return QStringLiteral("level");
    case ArgKind::PaintLevel:
        return QStringLiteral("paintlevel");
    case ArgKind::Command:
        return QStringLiteral("command");
    case ArgKind::Shell:
        return QStringLiteral("shell");
    case ArgKind::Height:
    case ArgKind::Coordinate:
    case ArgKind::Seed:
    case ArgKind::Scale:
    case ArgKind::TileSize:
    case ArgKind::Place:
        break;
    }
    return QStringLiteral("none");
}

// "--output" and, when it has one, "-o".
QStringList spellings(const OptionSpec& o) {
    // Both spellings are later joined with '|' into one bash case pattern, so either form matches.
    QStringList names{QStringLiteral("--") + QLatin1String(o.longName)};
    if (o.shortName) {
        names << QStringLiteral("-%1").arg(QLatin1Char(o.shortName));
    }
    return names;
}

// The word loop counts positional arguments only: each value option advances i by its word count,
// any other dash word is skipped as a flag, and a lone "-" counts as an argument.
const char* const scriptStart =
    R"(# bash completion for kelvarin-cli                        -*- shell-script -*-
# Made by "kelvarin-cli completion bash" from the tool's own tables.

_kelvarin_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local i word command="" ended="" position=0
    # The command and the place of the current word among its arguments; options and their
    # values don't count, and "--" ends the options.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
            --) ended=1; continue ;;
@VALUE_OPTIONS@
            -?*) continue ;;
            esac
        fi
        if [[ -z $command ]]; then command=$word; else ((position++)); fi
    done
    if [[ -z $ended ]]; then
        case $prev in
        @FILE_OPTIONS@)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        @GAME_OPTIONS@)
            mapfile -t COMPREPLY < <(compgen -W "gta3 vc" -- "$cur")
            return ;;
        @TEXT_OPTIONS@) return ;;
        esac
    fi
    local kinds=() options="" repeat=""
    case $command in
)";

// Runs after the per-command case has set kinds, options and repeat; a dashed word before "--"
// completes the command's options plus --help.
const char* const scriptEnd = R"(    esac
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        return
    fi
    local kind
    if [[ -z $command ]]; then
        kind=command
    elif ((position < ${#kinds[@]})); then
        kind=${kinds[position]}
    elif [[ -n $repeat ]]; then
        kind=${kinds[${#kinds[@]} - 1]}
    else
        return
    fi
    local choices=""
    case $kind in
    file)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return ;;
    grid) choices="high low" ;;
    game) choices="gta3 vc" ;;
    level) choices="@LEVELS@" ;;
    paintlevel) choices="@LEVELS@ dry" ;;
    command) choices="@COMMANDS@" ;;
    shell) choices="bash" ;;
    *) return ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
}
complete -F _kelvarin_cli kelvarin-cli
)";

} // namespace

QString bashCompletion() {
    // The options with a value skip the words of their value, by their count.
    QMap<int, QStringList> valueOptions;
    QStringList fileOptions;
    QStringList gameOptions;
    QStringList textOptions;
    for (const OptionSpec& o : cliOptions()) {
        // Flags have no valueName and take no words, so the script's generic "-?*" pattern already
        // skips them.
        if (!o.valueName) {
            continue;
        }
        valueOptions[o.valueWords] << spellings(o);
        // Options whose value is neither a path nor a game fall into the text group, which
        // completes nothing.
        const QString kind = completionKind(o.kind);
        (kind == QLatin1String("file")   ? fileOptions
         : kind == QLatin1String("game") ? gameOptions
                                         : textOptions)
            << spellings(o);
    }
    QString skips;
    // For example, a one-word option "--output" with short name 'o' yields "--output|-o) ((i +=
    // 1)); continue ;;".
    for (auto it = valueOptions.cbegin(); it != valueOptions.cend(); ++it) {
        skips += QStringLiteral("            %1) ((i += %2)); continue ;;\n")
                     .arg(it.value().join(QLatin1Char('|')))
                     .arg(it.key());
    }
    // Drops the last newline, since the template already ends the placeholder's line.
    skips.chop(1);
    QStringList commands;
    // With no command yet, only --version is offered as an option (scriptEnd adds --help).
    QString cases = QStringLiteral("    \"\") options=\"--version\" ;;\n");
    for (const CommandSpec& c : cliCommands()) {
        commands << QLatin1String(c.name);
        QStringList kinds;
        bool repeat = false;
        for (const SlotSpec& slot : c.args) {
            kinds << completionKind(slot.kind);
            // Any variadic slot sets repeat, so words past the last slot reuse the last kind; the
            // header allows Variadic only as the last slot.
            repeat = repeat || slot.arity == Arity::Variadic;
        }
        QStringList options;
        // Each allowed long name is looked up in the option table; a name with no matching row
        // adds nothing.
        for (const char* name : c.options) {
            for (const OptionSpec& o : cliOptions()) {
                if (qstrcmp(o.longName, name) == 0) {
                    options << spellings(o);
                }
            }
        }
        // Optional slots get kinds too, so a word's position maps onto the slots in declaration
        // order whether or not the optional ones are given.
        cases += QStringLiteral("    %1) kinds=(%2) options=\"%3\"%4 ;;\n")
                     .arg(QLatin1String(c.name), kinds.join(QLatin1Char(' ')),
                          options.join(QLatin1Char(' ')),
                          repeat ? QStringLiteral(" repeat=1") : QString());
    }
    QStringList levels;
    // Level words run from 1 to LevelCount; the paintlevel choice appends "dry" to the same list.
    for (int k = 1; k <= LevelCount; ++k) {
        levels << QString::number(k);
    }
    const QString bar(QLatin1Char('|'));
    // The script is the filled start template, then one case line per command, then the filled end
    // template.
    return QString::fromUtf8(scriptStart)
               .replace(QStringLiteral("@VALUE_OPTIONS@"), skips)
               .replace(QStringLiteral("@FILE_OPTIONS@"), fileOptions.join(bar))
               .replace(QStringLiteral("@GAME_OPTIONS@"), gameOptions.join(bar))
               .replace(QStringLiteral("@TEXT_OPTIONS@"), textOptions.join(bar)) +
           cases +
           QString::fromUtf8(scriptEnd)
               .replace(QStringLiteral("@LEVELS@"), levels.join(QLatin1Char(' ')))
               .replace(QStringLiteral("@COMMANDS@"), commands.join(QLatin1Char(' ')));
}

} // namespace kelvarin
