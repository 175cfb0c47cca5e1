# The scenarios every front-end runs in a real window, written in the words of a driver, which
# knows how to drive and read one front-end. Sourced by real_window_test.sh after the driver.
# Each scenario runs in a fresh, empty folder of its own, the current one.
#
# A driver provides:
#   start                  starts the program here, in the background
#   message_shown TEXT     waits until the program shows a message box saying TEXT (its start)
#   dismiss_message        presses Enter on the message box
#   main_not_shown         checks that the main window is not shown
#   main_shown             waits until the main window is the one window shown
#   verse_shown TEXT       waits until the main window shows the verse TEXT
#   click_verse            clicks the verse in the main window
#   click_here             clicks where the mouse is, on whatever is there
#   click_verse_as_it_is   clicks the verse in the main window, active or not, without bringing
#                          it to the front first: the click does that
#   main_keys KEY...       presses keys (xdotool's names) on the main window
#   add_shown              waits until the Add Verse window is the one window shown
#   add_keys KEY...        presses keys on the Add Verse window
#   type_text TEXT         types into the window that has the focus
#   editor_started FILE    waits until the system's editor has been started on FILE
#   editor_given PATH      with legacy_folder_names: the editor was started on PATH, its very bytes
#   editor_stays_open      has the editor that Edit Verses starts stay open until the scenario ends
#   editor_saves_and_closes LINE...
#                          has the editor started on the verse file put LINEs in place of its
#                          text, save it, and be closed
#   editor_still_open FILE checks that the editor started on FILE is still open
#   ended STATUS           waits until the program has ended, with STATUS
#   stop                   ends the program and what it started, if they still run
#   box_holds TEXT         checks that the Add Verse window's box holds exactly TEXT, not empty
#   verse_copied TEXT      checks that Ctrl+C on the main window copies the verse TEXT
#   hold_clipboard         has another program take the clipboard: hold it open where the system
#                          lets a program do that, else own it with text of its own
#   let_go_of_clipboard    waits until that program has let go of the clipboard, letting it go
#                          where it holds it open
#   clipboard_holds TEXT   waits until the clipboard holds TEXT
#   lock_verse_file        has another program take the lock every writer of the verse file takes
#   unlock_verse_file      ends that program, if it runs, so the lock is let go
#   with_task_bar          has windows minimised and closed from a task bar from here on
#   close_add_minimised    minimises Add Verse, then closes it from the task bar
#   start_with_file_size_limit KIB
#                          starts the program as start does, allowed to write files of no more
#                          than KIB KiB (ulimit -f); only where `file_size_limit` is yes
# and sets `unreadable_kinds`: the kinds of file at the verse file's name the system can make,
# `file_size_limit`: yes where the program can be started under a limit on the size of its files,
# and `clipboard_held_open`: yes where another program can keep the clipboard open.

scenarios=(first_start click_cycle add_verse kept_text edit_verses edit_without_file
    hand_edited unreadable_file add_onto_a_folder)

# The text of the default file's verse NUMBER (1 to 5).
default_verse() {
    sed -n "${1}p" "$data/default_prayerv.txt" | tr -d '\r' | sed 's/^"//; s/"$//'
}

# Waits until the verse file ends with the record holding TEXT.
file_ends_with() {
    printf '"%s"\r\n' "$1" >"$work/record"
    waitfor eval 'tail -c "$(stat -c %s "$work/record")" prayerv.txt | cmp -s - "$work/record"' ||
        fail "the verse file does not end with \"$1\": $(tail -c 60 prayerv.txt | od -c)"
}

quit() {
    main_keys alt+q
    ended 0
}

scenario_first_start() {
    echo "first start: the message comes before the main window and before the file"
    start
    message_shown "prayer verses not found!  Building..."
    main_not_shown
    [ ! -e prayerv.txt ] || fail "the verse file was built before the message was dismissed"
    dismiss_message
    main_shown
    verse_shown "$(default_verse 1)"
    cmp prayerv.txt "$data/default_prayerv.txt" || fail "the default verse file differs"
    quit
}

scenario_click_cycle() {
    echo "a click, Space, Right and N each show the next verse, round to the first"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    verse_shown "$(default_verse 1)"
    click_verse
    verse_shown "$(default_verse 2)"
    click_verse
    verse_shown "$(default_verse 3)"
    main_keys space
    verse_shown "$(default_verse 4)"
    main_keys Right
    verse_shown "$(default_verse 5)"
    main_keys n
    verse_shown "$(default_verse 1)"
    quit
}

scenario_add_verse() {
    echo "Add: a typed double quote becomes an apostrophe; Tab goes to Add, then to Done"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    click_verse
    main_keys alt+f a
    add_shown
    type_text 'say "amen" now'
    add_keys Tab space
    file_ends_with "say 'amen' now"
    echo "after Add the box is ready for the next verse; Enter on the focused Add adds it"
    type_text 'and again'
    add_keys Tab Return
    file_ends_with "and again"
    echo "Tab twice from the box reaches Done, which goes back; the cycle starts again"
    add_keys Tab Tab space
    main_shown
    verse_shown "$(default_verse 1)"
    quit
}

scenario_kept_text() {
    echo "text typed but not added is kept across Done, and typing goes on after it"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'kept'
    add_keys Tab Tab space
    main_shown
    main_keys alt+f a
    add_shown
    type_text ' too'
    add_keys Tab space
    file_ends_with "kept too"
    add_keys Tab Tab space
    main_shown
    quit
}

scenario_edit_verses() {
    echo "Edit Verses starts the editor on the verse file; once it has saved, a click shows its first verse"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    click_verse
    main_keys alt+f e
    editor_started prayerv.txt
    # The editor saves as most editors do: a new file renamed over the old one.
    printf '"Edited 1"\r\n"Edited 2"\r\n' >.prayerv.txt.saved
    mv .prayerv.txt.saved prayerv.txt
    verse_shown "$(default_verse 2)"
    click_verse
    verse_shown "Edited 1"
    quit
}

scenario_edit_without_file() {
    echo "Edit Verses with no verse file: the program goes on, and reads the file once it is there"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    rm prayerv.txt
    main_keys alt+f e
    editor_started prayerv.txt
    click_verse
    message_shown "prayer verses not found!"
    dismiss_message
    main_shown
    verse_shown "$(default_verse 1)"
    printf '"Saved at last"\r\n' >prayerv.txt
    click_verse
    verse_shown "Saved at last"
    quit
}

scenario_hand_edited() {
    echo "a hand-edited file (BOM, CR LF, LF and CR line ends, Windows-1252) reads record by record"
    cp "$data/hand_edited.txt" prayerv.txt
    start
    main_shown
    local verse
    for verse in "First, with a BOM" "A line without quotes" 'He said "pray" today' \
        $'Two\nlines' "abc" "café “quoted”" "Last, no line end" "First, with a BOM"; do
        verse_shown "$verse"
        click_verse
    done
    cmp prayerv.txt "$data/hand_edited.txt" || fail "the hand-edited file was changed"
    quit
}

scenario_unreadable_file() {
    local kind
    for kind in "${unreadable_kinds[@]}"; do
        echo "a $kind named prayerv.txt: one message, then the program ends with status 1"
        mkdir "$kind"
        cd "$kind"
        if [ "$kind" = folder ]; then mkdir prayerv.txt; else mkfifo prayerv.txt; fi
        start
        message_shown 'Could not open "prayerv.txt"'
        dismiss_message
        ended 1
        if [ "$kind" = folder ]; then [ -d prayerv.txt ]; else [ -p prayerv.txt ]; fi ||
            fail "$kind: prayerv.txt was changed"
        cd ..
    done
}

scenario_add_onto_a_folder() {
    echo "Add when a folder has taken the verse file's name: one message, the verse stays in the box"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'lost?'
    rm prayerv.txt
    mkdir prayerv.txt
    add_keys Tab space
    message_shown "The verse was not added."
    dismiss_message
    add_shown
    [ -d prayerv.txt ] || fail "prayerv.txt was changed"
    # The folder gives way to a file again: the verse still in the box goes in.
    rmdir prayerv.txt
    add_keys Tab space
    file_ends_with 'lost?'
    add_keys Tab Tab space
    main_shown
    quit
}

# The verse added is the text in the box, every character as typed.
scenarios+=(typed_no_break_space)

scenario_typed_no_break_space() {
    echo "a no-break space typed into the box is kept in the verse file, not made a plain space"
    local nbsp=$'\xc2\xa0'
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text "Psalm${nbsp}121"
    add_keys Tab space
    file_ends_with "Psalm${nbsp}121"
    add_keys Tab Tab space
    main_shown
    quit
}

scenarios+=(long_paste menu_click)

# Puts TEXT on the clipboard, as another program's Copy does, until the scenario ends.
copy_text() {
    printf '%s' "$1" | xclip -quiet -selection clipboard 2>/dev/null &
    clipboard=$!
    printf '%s' "$1" >"$work/copied"
    waitfor eval 'xclip -o -selection clipboard 2>/dev/null | cmp -s - "$work/copied"' ||
        fail "the text could not be put on the clipboard"
}

scenario_long_paste() {
    echo "a paste of 100,000 characters on 2,000 lines arrives whole and is added whole"
    local line='Pray without ceasing, in everything give thanks.' text='' record='' i
    for ((i = 0; i < 2000; i++)); do
        text+="$line"$'\n'
    done
    text=${text:0:100000}
    record=${text//$'\n'/$'\r\n'}
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    copy_text "$text"
    add_keys ctrl+v Tab space
    file_ends_with "$record"
    kill "$clipboard" 2>/dev/null || true
    add_keys Tab Tab space
    main_shown
    quit
}

scenario_menu_click() {
    echo "the click that closes an open menu shows no other verse; the next click does"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    verse_shown "$(default_verse 1)"
    click_verse
    verse_shown "$(default_verse 2)"
    main_keys alt+f
    click_here
    main_keys space
    verse_shown "$(default_verse 3)"
    click_verse
    verse_shown "$(default_verse 4)"
    quit
}

# What the user meets when the verse file is taken away, locked, full or odd as an Add or the
# start-up reaches it.
scenarios+=(own_file_put_in_place add_where_no_file_can_be_made add_on_a_full_disk
    add_while_another_program_locks nul_and_utf16_without_mark)

# The folders of their own filesystem the scenarios below run in, undone when the test ends.
disks=()

# Runs a command as root: directly when the test runs as root, else through sudo, as the test
# command installs packages.
asroot() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo -n "$@"; fi
}

# Goes on in a folder that is a filesystem of its own, of SIZE bytes (mount's units), so that it
# can be filled up or made read-only without touching anything else. Mounting needs root.
own_disk() {
    mkdir disk
    asroot mount -t tmpfs -o "size=$1,mode=0755,uid=$(id -u),gid=$(id -g)" tmpfs disk ||
        fail "this scenario mounts a small filesystem of its own, which needs root or sudo"
    disks+=("$PWD/disk")
    cd disk
}

# The folder of own_disk refuses every change from now on, root's as well; writable undoes it.
readonly_disk() { asroot mount -o remount,bind,ro "${disks[-1]}"; }
writable_disk() { asroot mount -o remount,bind,rw "${disks[-1]}"; }

# Fills the folder of own_disk up to its last byte.
fill_disk() {
    head -c 1G /dev/zero >filler 2>/dev/null || true
    [ "$(df --output=avail . | tail -n 1 | tr -d ' ')" = 0 ] || fail "the disk could not be filled: $(df .)"
}

unmount_disks() {
    local disk
    for disk in "${disks[@]}"; do
        asroot umount -l "$disk" 2>/dev/null || true
    done
    disks=()
}

# The verse file holds exactly the record holding TEXT.
file_holds_only() {
    printf '"%s"\r\n' "$1" >"$work/record"
    cmp -s prayerv.txt "$work/record" || fail "the verse file is not just \"$1\": $(od -c prayerv.txt | head)"
}

scenario_own_file_put_in_place() {
    echo "a verse file put in place while the start-up message waits is kept as it is, and shown"
    start
    message_shown "prayer verses not found!  Building..."
    cp "$data/own_verses.txt" prayerv.txt
    dismiss_message
    main_shown
    verse_shown "My own first verse"
    cmp prayerv.txt "$data/own_verses.txt" || fail "the verse file put in place was replaced"
    click_verse
    verse_shown "My own second verse"
    main_shown
    quit
}

scenario_add_where_no_file_can_be_made() {
    echo "Add when the verse file is gone and its folder is read-only: it says why, the program goes on, the text stays"
    own_disk 1m
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'still here'
    rm prayerv.txt
    readonly_disk
    add_keys Tab space
    message_shown $'The verse was not added.\nCould not append to "prayerv.txt": '
    dismiss_message
    add_shown
    box_holds 'still here'
    [ ! -e prayerv.txt ] || fail "a verse file appeared in a read-only folder"
    echo "back in the main window a click finds no verse; once the folder takes files again, Add makes the file"
    add_keys Tab Tab space
    main_shown
    click_verse
    message_shown "prayer verses not found!"
    dismiss_message
    main_shown
    writable_disk
    main_keys alt+f a
    add_shown
    box_holds 'still here'
    add_keys Tab space
    file_ends_with 'still here'
    file_holds_only 'still here'
    add_keys Tab Tab space
    main_shown
    verse_shown 'still here'
    quit
}

scenario_add_on_a_full_disk() {
    echo "Add that would create the verse file on a full disk: it says why, leaves no file behind, keeps the text"
    own_disk 64k
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'no room'
    # Moved away, not removed: the room it takes stays taken when the program lets go of it.
    mv prayerv.txt moved_away.txt
    fill_disk
    add_keys Tab space
    message_shown $'The verse was not added.\nCould not append to "prayerv.txt": '
    dismiss_message
    add_shown
    box_holds 'no room'
    [ ! -e prayerv.txt ] || fail "the failed Add left a verse file of $(stat -c %s prayerv.txt) bytes behind"
    echo "with room again the same text goes in"
    rm filler
    add_keys Tab space
    file_ends_with 'no room'
    file_holds_only 'no room'
    add_keys Tab Tab space
    main_shown
    verse_shown 'no room'
    quit
}

scenario_add_while_another_program_locks() {
    echo "Add while another program holds the verse file's lock: within seconds it says so, writes nothing, keeps the text"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'after the lock'
    lock_verse_file
    add_keys Tab space
    message_shown $'The verse was not added.\nCould not append to "prayerv.txt": It is in use by another program'
    dismiss_message
    add_shown
    box_holds 'after the lock'
    cmp prayerv.txt "$data/default_prayerv.txt" || fail "the verse file was written under another program's lock"
    echo "once the lock is let go, Add goes in"
    unlock_verse_file
    add_keys Tab space
    file_ends_with 'after the lock'
    add_keys Tab Tab space
    main_shown
    quit
}

scenario_nul_and_utf16_without_mark() {
    local replacement=$'\xef\xbf\xbd'
    echo "a NUL in a verse shows as U+FFFD, in the window and in its copy"
    cp "$data/nul_in_verse.txt" prayerv.txt
    start
    main_shown
    verse_shown "abc${replacement}def"
    verse_copied "abc${replacement}def"
    click_verse
    verse_shown "After the NUL"
    quit
    echo "a UTF-16 LE file without a byte-order mark reads as UTF-16"
    cp "$data/utf16le_without_bom.txt" prayerv.txt
    start
    main_shown
    verse_shown "First in UTF-16, café"
    click_verse
    verse_shown "Second in UTF-16"
    cmp prayerv.txt "$data/utf16le_without_bom.txt" || fail "the UTF-16 file was changed"
    quit
}

scenario_two_line_verse() {
    local lineend
    for lineend in $'\r\n' $'\n' $'\r'; do
        echo "a verse over two lines ($(printf '%s' "$lineend" | od -An -c | tr -s ' ')) shows and is copied with the desktop's own line end"
        printf '"First line%ssecond line"%s"Next"%s' "$lineend" "$lineend" "$lineend" >prayerv.txt
        start
        main_shown
        verse_copied $'First line\nsecond line'
        click_verse
        verse_shown "Next"
        quit
    done
}
scenarios+=(two_line_verse)

scenarios+=(minimised_add)

scenario_minimised_add() {
    echo "Add Verse minimised, then closed from the task bar: Add Verse brings it back restored, in front, ready for typing"
    with_task_bar
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'kept'
    close_add_minimised
    main_shown
    main_keys alt+f a
    add_shown
    type_text ' too'
    add_keys Tab space
    file_ends_with 'kept too'
    add_keys Tab Tab space
    main_shown
    quit
}

scenarios+=(quit_while_the_editor_runs)

scenario_quit_while_the_editor_runs() {
    echo "quit while the editor Edit Verses started is still open: the program ends with 0, saying nothing; the editor stays open"
    cp "$data/default_prayerv.txt" prayerv.txt
    editor_stays_open
    start
    main_shown
    main_keys alt+f e
    editor_started prayerv.txt
    quit
    editor_still_open prayerv.txt
}

# A limit on the size of the files a program may write is Linux's own here.
if [ "$file_size_limit" = yes ]; then
    scenarios+=(add_under_a_file_size_limit)
fi

scenario_add_under_a_file_size_limit() {
    echo "Add beyond the limit on the size of the files the program may write: it says why and goes on, the text stays, the file is as it was"
    # The default verses, then one that fills the verse file up to the limit: any Add goes beyond.
    local limit=1
    cp "$data/default_prayerv.txt" prayerv.txt
    local room=$((limit * 1024 - $(stat -c %s prayerv.txt) - 4))
    printf '"%s"\r\n' "$(head -c "$room" /dev/zero | tr '\0' x)" >>prayerv.txt
    cp prayerv.txt "$work/before"
    start_with_file_size_limit "$limit"
    main_shown
    main_keys alt+f a
    add_shown
    type_text 'beyond the limit'
    add_keys Tab space
    message_shown $'The verse was not added.\nCould not append to "prayerv.txt": File too large'
    dismiss_message
    add_shown
    box_holds 'beyond the limit'
    cmp prayerv.txt "$work/before" || fail "the verse file was changed: $(tail -c 60 prayerv.txt | od -c)"
    add_keys Tab Tab space
    main_shown
    quit
}

# Starts the program with the user's language LOCALE (LANG, nothing over it), built for the C
# library first where it has none: wine takes the system's code page from it.
start_in_locale() {
    local locale=$1
    if locale -a 2>/dev/null | grep -qix "${locale/UTF-8/utf8}"; then
        LANG=$locale LC_ALL='' LC_CTYPE='' start
        return
    fi
    if [ ! -d "$work/locales/$locale" ]; then
        mkdir -p "$work/locales"
        localedef -c -i "${locale%%.*}" -f UTF-8 "$work/locales/$locale" ||
            fail "the locale $locale cannot be built"
    fi
    LOCPATH=$work/locales LANG=$locale LC_ALL='' LC_CTYPE='' start
}

scenarios+=(older_russian_file add_to_an_older_western_file)

scenario_older_russian_file() {
    echo "a verse file saved in Windows-1251 by an older editor reads as Russian under a Russian locale"
    printf '"\xcc\xee\xeb\xe8\xf2\xe5\xf1\xfc \xed\xe5\xef\xf0\xe5\xf1\xf2\xe0\xed\xed\xee"\r\n"Second"\r\n' >prayerv.txt
    start_in_locale ru_RU.UTF-8
    main_shown
    verse_shown "Молитесь непрестанно"
    click_verse
    verse_shown "Second"
    quit
}

scenario_add_to_an_older_western_file() {
    echo "a verse added to a Windows-1252 file goes in in Windows-1252, so every program reads the file in one code page"
    printf '"Caf\xe9 au lait"\r\n' >prayerv.txt
    start_in_locale C.UTF-8
    main_shown
    verse_shown "Café au lait"
    main_keys alt+f a
    add_shown
    type_text 'Zoë prays'
    add_keys Tab space
    printf '"Caf\xe9 au lait"\r\n"Zo\xeb prays"\r\n' >"$work/expected"
    waitfor cmp -s prayerv.txt "$work/expected" ||
        fail "the file is not all Windows-1252: $(od -c prayerv.txt | tail -3)"
    add_keys Tab Tab space
    main_shown
    quit
}

if [ "$legacy_folder_names" = yes ]; then
    scenarios+=(edit_verses_in_a_legacy_folder)
fi

scenario_edit_verses_in_a_legacy_folder() {
    echo "Edit Verses in a folder whose name is not UTF-8 opens the verse file there, not another"
    local folder=$'Gebete-\xe9-\xfc'
    mkdir "$folder"
    cd "$folder"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    main_keys alt+f e
    editor_given "$PWD/prayerv.txt"
    quit
    cd ..
}

scenarios+=(copy_while_the_clipboard_is_held)

scenario_copy_while_the_clipboard_is_held() {
    echo "Ctrl+C while another program holds the clipboard: the verse is copied once it lets go, with no message"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    verse_shown "$(default_verse 1)"
    hold_clipboard
    main_keys ctrl+c
    let_go_of_clipboard
    clipboard_holds "$(default_verse 1)"
    main_shown
    if [ "$clipboard_held_open" = yes ]; then
        echo "held for longer than a copy waits: the program says so, and the clipboard keeps what it had"
        click_verse
        verse_shown "$(default_verse 2)"
        hold_clipboard
        main_keys ctrl+c
        message_shown $'The verse was not copied.\nAnother program is using the clipboard.'
        dismiss_message
        main_shown
        let_go_of_clipboard
        clipboard_holds "$(default_verse 1)"
        verse_shown "$(default_verse 2)"
    fi
    quit
}

scenarios+=(click_after_the_editor_closes)

scenario_click_after_the_editor_closes() {
    echo "Edit Verses; the editor saves and is closed; the first click on the main window shows the file's new first verse"
    cp "$data/default_prayerv.txt" prayerv.txt
    start
    main_shown
    click_verse
    verse_shown "$(default_verse 2)"
    main_keys alt+f e
    editor_started prayerv.txt
    editor_saves_and_closes '"Saved first"' '"Saved second"'
    click_verse_as_it_is
    verse_shown "Saved first"
    quit
}
