# bash completion for vantora

_vantora() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W 'scan clear --help --version' -- "$cur"))
        return
    fi

    case ${COMP_WORDS[1]} in
        scan)
            COMPREPLY=($(compgen -W '--json --watch' -- "$cur"))
            ;;
        clear)
            if [[ $prev == --app ]]; then
                # Names with a space come back escaped, so that each stays one word.
                local name typed=${cur#[\"\']}
                for name in ae pr ps me au id "After Effects" "Premiere Pro" Photoshop "Media Encoder" \
                    Audition InDesign; do
                    [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
                done
                return
            fi
            COMPREPLY=($(compgen -W '--app --shared --all --dry-run --json' -- "$cur"))
            ;;
    esac
}
complete -F _vantora vantora
