# bash completion for telvoro-cli: its commands, their options, the code pages, and the
# names of the gates in the catalogues that the command line reads (a --catalogues given
# before the command included), after --gate (with send's "auto") and after secret set or
# secret delete; files after --text-file, --phones and --failed.

_telvoro_cli_gates() {
    local program=$1
    shift
    # the gates as loaded, one "[name]" line each; nothing when the catalogues are missing
    "$program" "$@" show gates 2>/dev/null | sed -n 's/^\[\(.*\)\]$/\1/p'
}

_telvoro_cli() {
    local cur prev words cword
    _init_completion || return

    local i command="" catalogues=()
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --catalogues)
            if ((i + 1 < cword)); then
                local directory=${words[i + 1]}
                __expand_tilde_by_ref directory
                catalogues=(--catalogues "$directory")
            fi
            ((i++))
            ;;
        -*) ;;
        *)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    --catalogues)
        _filedir -d
        return
        ;;
    --text-file | --phones | --failed)
        _filedir
        return
        ;;
    --from | --to)
        # any letter case names a code page; offer the case begun
        local pages="CP1251 WIN1251 KOI8R CP866 ISO8859"
        [[ $cur == [a-z]* ]] && pages=${pages,,}
        COMPREPLY=($(compgen -W "$pages" -- "$cur"))
        return
        ;;
    --gate)
        local IFS=$'\n' gates
        gates=$(_telvoro_cli_gates "${words[0]}" "${catalogues[@]}")
        [[ $command == send ]] && gates+=$'\nauto'
        COMPREPLY=($(compgen -W "$gates" -- "$cur"))
        ((${#COMPREPLY[@]})) && COMPREPLY=($(printf '%q\n' "${COMPREPLY[@]}"))
        return
        ;;
    --phone | --text | --timeout | --parallel | --rate | --last | --number)
        return
        ;;
    esac

    local choices
    case $command in
    "") choices="show detect compose send count convert check secret history --catalogues --help --version" ;;
    show) ((cword == i + 1)) && choices="operators gates" ;;
    compose) choices="--gate --phone --text --text-file --russian --flash --show-secrets --help" ;;
    send)
        choices="--gate --phone --phones --text --text-file --russian --flash --timeout"
        choices+=" --failover --parallel --rate --failed --no-text-in-log --no-log --help"
        ;;
    history) choices="--last --number --json --help" ;;
    count) choices="--gate --text --text-file --help" ;;
    secret)
        if ((cword == i + 1)); then
            choices="set delete"
        elif ((cword == i + 2)); then
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_telvoro_cli_gates "${words[0]}" "${catalogues[@]}")" \
                -- "$cur"))
            ((${#COMPREPLY[@]})) && COMPREPLY=($(printf '%q\n' "${COMPREPLY[@]}"))
            return
        fi
        ;;
    convert) choices="--from --to --help" ;;
    detect | check) choices="--help" ;;
    esac
    COMPREPLY=($(compgen -W "$choices" -- "$cur"))
} &&
    complete -F _telvoro_cli telvoro-cli
