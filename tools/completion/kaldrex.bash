# bash completion for kaldrex: its options, a file after --printer, the
# forms after --export, and directories (only) for the directory to
# catalogue.

_kaldrex() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local options_ended=0 i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && options_ended=1
  done
  compopt -o filenames 2>/dev/null

  if ((!options_ended)); then
    # --printer FILE and --printer=FILE, whether or not readline split the word at the '='.
    if [[ $prev == --printer ]]; then
      [[ $cur == = ]] && cur=
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
    if [[ $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --printer ]]; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
    if [[ $cur == --printer=* ]]; then
      mapfile -t COMPREPLY < <(compgen -f -P --printer= -- "${cur#--printer=}")
      return
    fi
    # --export FORM and --export=FORM, split at the '=' or not.
    if [[ $prev == --export || ( $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --export ) ]]; then
      compopt +o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "csv jsonl" -- "$cur")
      return
    fi
    if [[ $cur == --export=* ]]; then
      compopt +o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "csv jsonl" -P --export= -- "${cur#--export=}")
      return
    fi
    if [[ $cur == -* ]]; then
      compopt +o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "--printer --update --complete --report --export --recursive --help
        --version -h -r -V --" -- "$cur")
      return
    fi
  fi
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _kaldrex kaldrex
