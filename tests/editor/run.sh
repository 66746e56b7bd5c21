#!/usr/bin/env bash
# Checks srcmap's editor outputs through the programs that read them:
#   run.sh MODE SRCMAP SOURCE_DIR
# MODE is vim-tags (/G in vim), vim-quickfix (/Q in vim -q), emacs-tags (/E
# in emacs) or json (/J against the shipped schema and the text cross
# reference). The fixtures of tests/editor/fixtures are copied into a fresh
# directory first. Skips (exit 77) with a message when the program is
# missing, except in CI, which must run every check.
set -euo pipefail
mode=$1
srcmap=$2
source_dir=$3
here="$source_dir/tests/editor"

skip() {
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $1, and CI must run the editor checks"
    exit 1
  fi
  echo "SKIPPED: $1 (.ci/run installs it)"
  exit 77
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$here/fixtures/." "$work/"
cp "$source_dir/examples/payroll.bas" "$source_dir/examples/payroll.bi" "$work/"
failed=0

# Runs srcmap in the current directory; its screen goes to screen.txt.
run_srcmap() {
  "$srcmap" "$@" >screen.txt 2>&1 || {
    echo "FAIL: srcmap $* ended with status $?:"
    cat screen.txt
    exit 1
  }
}

# Fails the test when RESULTS (lines "ok ..." / "FAIL ...") has a FAIL line
# or no line at all.
report() {
  local results=$1
  cat "$results"
  if [ ! -s "$results" ] || grep -q '^FAIL' "$results"; then failed=1; fi
}

# Fails the test unless file GOT holds exactly file WANTED.
compare() {
  local what=$1 wanted=$2 got=$3
  if diff -u "$wanted" "$got"; then
    echo "ok $what"
  else
    echo "FAIL $what"
    failed=1
  fi
}

need_vim() {
  command -v vim >/dev/null 2>&1 || skip "vim is not installed"
  vim --version | grep -q '+eval' || skip "this vim has no +eval (install vim, not vim-tiny)"
}

# vim reads the tags file, relative names and all, with vim's own defaults
# (no vimrc): 'tagrelative' on, binary search on the sorted file.
vim_script() {
  local script=$1
  shift
  CHECK_OUT="$PWD/results.txt" vim -Nu NONE -i NONE -es "$@" -S "$here/$script" </dev/null
}

case $mode in
  vim-tags)
    need_vim
    cd "$work/numbered"
    run_srcmap game /G
    vim_script tags_numbered.vim
    report results.txt
    # A file of tags for a program with includes, written to another
    # directory: its file names are relative to that directory.
    cd "$work/structured"
    mkdir out
    run_srcmap main /I /G /Oout/tags
    vim_script tags_structured.vim --cmd 'set tags=out/tags'
    report results.txt
    ;;
  vim-quickfix)
    need_vim
    cd "$work/checks"
    "$srcmap" checks /I /Q >quickfix.txt 2>screen.txt
    printf '%s\n' 'Tarnwick, BASIC Cross Reference Utility  Version 1.22' \
      'Line Number Checks: 2 Missing, 2 Duplicate' >wanted.txt
    compare "the /Q screen, on standard error" wanted.txt screen.txt
    CHECK_OUT="$PWD/results.txt" vim -Nu NONE -i NONE -es -q quickfix.txt \
      -S "$here/quickfix.vim" </dev/null
    cat >wanted.txt <<'EOF'
checks.bas 3 9 [ warning: jump to line 540, which does not exist]
checks.bas 3 19 [ warning: jump to line 540, which does not exist]
part.bi 1 1 [ warning: line number 20 used again, first at checks.bas:2]
part.bi 2 20 [ warning: jump to line 77, which does not exist]
checks.bas 6 1 [ warning: line number 100 used again, first at checks.bas:5]
EOF
    compare "the quickfix list vim read" wanted.txt results.txt
    ;;
  emacs-tags)
    command -v emacs >/dev/null 2>&1 || skip "emacs is not installed"
    lookup() {
      emacs --batch -Q -l "$here/etags_lookup.el" "$@" 2>/dev/null
    }
    cd "$work/numbered"
    run_srcmap game /E
    lookup TAGS 10 100 1000 20 600 >results.txt
    cat >wanted.txt <<'EOF'
10 game.bas 1 10 REM A NUMBERED GAME: EVERY KIND OF JUMP
100 game.bas 7 100 X = 1: RETURN
1000 game.bas 14 1000 END
20 game.bas 2 20 GOSUB 100
600 game.bas 13 600 IF X THEN 1000
EOF
    compare "numeric labels looked up in emacs" wanted.txt results.txt
    cd "$work/structured"
    mkdir out
    run_srcmap main /I /E /Oout/TAGS
    lookup out/TAGS ShowTotal Name Start Limit >results.txt
    cat >wanted.txt <<'EOF'
ShowTotal ../lib/tools.bi 8 SUB ShowTotal (T!)
Name ../lib/tools.bi 12 FUNCTION Name$ (N%)
Start ../main.bas 5 Start:
Limit ../main.bas 4 CONST Limit = 10
EOF
    compare "a SUB in an include, a label and a constant looked up in emacs" \
      wanted.txt results.txt
    ;;
  json)
    python=/usr/bin/python3
    [ -x "$python" ] || skip "python3 is not installed"
    "$python" -c 'import jsonschema' 2>/dev/null ||
      skip "the JSON Schema validator (python3-jsonschema) is not installed"
    # Each fixture with its options: the document, then the text cross
    # reference of the same run to compare its labels with.
    check() {
      local dir=$1 name=$2
      shift 2
      cd "$work/$dir"
      run_srcmap "$name" /J "$@" "/O$name.json"
      cp "$name.json" first.json
      run_srcmap "$name" /J "$@" "/O$name.json"
      if cmp -s first.json "$name.json"; then
        echo "ok $dir: two runs give the same bytes"
      else
        echo "FAIL $dir: two runs differ"
        failed=1
      fi
      "$srcmap" "$name" /C /X "$@" /OCON >xref.txt 2>/dev/null
      if "$python" "$here/check_json.py" "$source_dir/doc/srcmap.schema.json" \
        "$name.json" xref.txt; then
        echo "ok $dir $*: valid, and its labels are the cross reference's"
      else
        echo "FAIL $dir $*"
        failed=1
      fi
    }
    check numbered game /D
    check structured main /I /K
    check checks checks /I /D
    check . payroll /I /K /D
    ;;
  *)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
exit "$failed"
