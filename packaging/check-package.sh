#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built: lintian finds no error; it holds
# exactly the files of packaging/contents.txt and names the faces it needs; its desktop entry,
# metainfo and manual pages pass their validators; the bash completion offers what it should;
# and the tongyin-cli of an unpacked copy finds its own data and prints the same vertical
# table as the build tree's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
deb=$(ls "$build"/package/tongyin_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

echo "package check: lintian"
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian reports an error"

echo "package check: contents"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort > "$work/contents"
diff -u "$here/packaging/contents.txt" "$work/contents" || fail "contents differ from packaging/contents.txt"
control() { dpkg-deb -f "$deb" "$1"; }
for dep in fonts-noto-cjk fonts-sil-charis qt6-qpa-plugins libqt6widgets6 libzip4 libicu72; do
  control Depends | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep"
done
for rec in fonts-hanazono fonts-babelstone-han; do
  control Recommends | tr ',' '\n' | grep -q "^ *$rec\b" || fail "Recommends lacks $rec"
done

dpkg -x "$deb" "$work/root"
share=$work/root/usr/share
# The changelog's and the metainfo's latest release are the package's version.
version=$(control Version)
zcat "$share/doc/tongyin/changelog.gz" | head -1 | grep -q "^tongyin ($version) " ||
  fail "the changelog does not start with version $version"
grep -q "<release version=\"$version\"" "$share/metainfo/org.tongyin.Tongyin.metainfo.xml" ||
  fail "the metainfo has no release $version"

echo "package check: desktop entry, metainfo, manual pages"
desktop-file-validate "$share/applications/org.tongyin.Tongyin.desktop"
grep -qx 'Exec=tongyin %f' "$share/applications/org.tongyin.Tongyin.desktop" || fail "Exec line"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.tongyin.Tongyin.metainfo.xml" >"$work/as" 2>&1 ||
  { cat "$work/as"; fail "appstreamcli rejects the metainfo"; }
for page in "$share"/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
# Every command, option and option value of the usage is in the manual page. The usage's lines
# go by the command they belong to: EXPORT's to export, SURVEY's to survey-list, each of
# COMMAND's " | "-parted pieces to the command it starts with, the rest to none (-).
LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$share/man/man1/tongyin-cli.1.gz" 2>/dev/null | col -b > "$work/tongyin-cli.txt"
usage=$("$build/tongyin-cli" --help)
by_command=$(awk '
  /^[A-Z]+ / { section = $1 }
  section == "EXPORT" { print "export\t" $0; next }
  section == "SURVEY" { print "survey-list\t" $0; next }
  section == "COMMAND" {
    line = $0; sub(/^COMMAND/, "", line)
    n = split(line, pieces, / [|] /)
    for (i = 1; i <= n; i++) {
      piece = pieces[i]; sub(/^ +/, "", piece); split(piece, w, " ")
      if (w[1] ~ /^[a-z]/) command = w[1]
      print command "\t" piece
    }
    next
  }
  { print "-\t" $0 }' <<<"$usage")
commands=$(cut -f1 <<<"$by_command" | grep -vx -- - | sort -u)
options=$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$usage" | sort -u)
# COMMAND --option a|b|c, one a line (values in lower case or digits: not FILE or N|LABEL).
values=$(while IFS=$'\t' read -r command text; do
           grep -oE -- '--[a-z][a-z0-9-]* [a-z0-9][^] |[()]*([|][^] |[()]+)+' <<<"$text" |
             sed "s/^/$command /" || true
         done <<<"$by_command" | sort -u)
[ "$(wc -w <<<"$commands")" -ge 10 ] || fail "the usage's commands were not found"
[ -n "$values" ] || fail "the usage's option values were not found"
for word in $options $commands; do
  grep -qw -- "$word" "$work/tongyin-cli.txt" || fail "tongyin-cli(1) does not name $word"
done
while read -r command option list; do
  for value in ${list//|/ }; do
    grep -qF -- "$value" "$work/tongyin-cli.txt" || fail "tongyin-cli(1) does not name $value ($option)"
  done
done <<<"$values"

echo "package check: bash completion"
bash -n "$share/bash-completion/completions/tongyin-cli"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  complete_line() {
    bash -c 'source /usr/share/bash-completion/bash_completion
             source "$1"; shift
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
             _tongyin_cli tongyin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
             printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/tongyin-cli" "$@"
  }
  [ "$(complete_line tongyin-cli --builtin export --format p)" = pdf ] || fail "completion of --format"
  complete_line tongyin-cli --builtin ver | grep -qx vertical || fail "completion of a command"
  complete_line tongyin-cli --builtin export --no | grep -qx -- --no-marks || fail "completion of an export option"
  # Every command and option of the usage is offered (each command's own after it), and
  # every value of an option after it, with the command it belongs to.
  offered=$(complete_line tongyin-cli --builtin ''
            for command in $commands; do complete_line tongyin-cli --builtin "$command" -; done)
  for word in $options $commands; do
    grep -qx -- "$word" <<<"$offered" || fail "the completion does not offer $word"
  done
  while read -r command option list; do
    [ "$command" = - ] && command=
    offered=$(complete_line tongyin-cli --builtin $command "$option" '')
    for value in ${list//|/ }; do
      grep -qxF -- "$value" <<<"$offered" || fail "the completion does not offer $value after ${command:+$command }$option"
    done
  done <<<"$values"
fi

echo "package check: the unpacked tongyin-cli"
cmp "$share/tongyin/guangyun.tsv" "$here/data/guangyun.tsv"
"$work/root/usr/bin/tongyin-cli" --version | grep -qx "built-in database: $share/tongyin/fangyan.mdb" ||
  fail "the unpacked tongyin-cli does not use its own built-in database"
"$build/tongyin-cli" --builtin vertical > "$work/built.txt"
"$work/root/usr/bin/tongyin-cli" --builtin vertical > "$work/packaged.txt"
[ -s "$work/built.txt" ] || fail "the build tree's vertical table is empty"
cmp "$work/built.txt" "$work/packaged.txt" || fail "the packaged vertical table differs"
echo "package check: $(basename "$deb") passes"
