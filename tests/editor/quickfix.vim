" Run as vim -q FILE: writes the quickfix list vim read from srcmap /Q, one
" line an entry (file, line, column, [text]), to $CHECK_OUT.
let s:lines = []
for s:entry in getqflist()
  call add(s:lines, printf('%s %d %d [%s]', bufname(s:entry.bufnr),
        \ s:entry.lnum, s:entry.col, s:entry.text))
endfor
call writefile(s:lines, $CHECK_OUT)
qall!
