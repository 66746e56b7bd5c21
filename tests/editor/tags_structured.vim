" In vim, with the tags file srcmap /G /I wrote for main.bas, whose SUB and
" FUNCTION stand in lib/tools.bi, and with 'tags' set by the caller: :tag
" opens the included file at the definition, Ctrl-] on Name$( finds the
" FUNCTION Name$ line, on Start the line that label starts, on Limit its
" CONST line. Writes one line a check to $CHECK_OUT.
set nomore
let s:results = []

function! s:Check(ok, what) abort
  call add(s:results, (a:ok ? 'ok ' : 'FAIL ') . a:what)
endfunction

function! s:Landed(file, pattern) abort
  return expand('%:p') =~# '/' . a:file . '$' && getline('.') =~# a:pattern
endfunction

function! s:Where() abort
  return ' landed on ' . expand('%') . ':' . line('.') . ' "' . getline('.') . '"'
endfunction

" :tag NAME lands in FILE on a line matching PATTERN.
function! s:Tag(name, file, pattern) abort
  try
    execute 'tag ' . a:name
    call s:Check(s:Landed(a:file, a:pattern), ':tag ' . a:name . s:Where())
  catch
    call s:Check(0, ':tag ' . a:name . ': ' . v:exception)
  endtry
endfunction

" Ctrl-] on the first WORD of main.bas (searched from the top) lands in
" FILE on a line matching PATTERN.
function! s:CtrlBracket(word, file, pattern) abort
  edit! main.bas
  call cursor(1, 1)
  if search('\C\V' . a:word, 'W') == 0
    call s:Check(0, a:word . ' not found in main.bas')
    return
  endif
  try
    execute "normal! \<C-]>"
    call s:Check(s:Landed(a:file, a:pattern), 'Ctrl-] on ' . a:word . s:Where())
  catch
    call s:Check(0, 'Ctrl-] on ' . a:word . ': ' . v:exception)
  endtry
endfunction

call s:Tag('ShowTotal', 'lib/tools.bi', '^SUB ShowTotal ')
call s:Tag('Name$', 'lib/tools.bi', '^FUNCTION Name\$ ')
call s:Tag('Pair', 'lib/tools.bi', '^TYPE Pair$')
call s:Tag('Total!', 'main.bas', '^DIM SHARED Total!$')
call s:CtrlBracket('Name$(1)', 'lib/tools.bi', '^FUNCTION Name\$ ')
call s:CtrlBracket('ShowTotal(', 'lib/tools.bi', '^SUB ShowTotal ')
call s:CtrlBracket('GOTO \zsStart', 'main.bas', '^Start:$')
call s:CtrlBracket('TO \zsLimit', 'main.bas', '^CONST Limit = 10$')

call writefile(s:results, $CHECK_OUT)
qall!
