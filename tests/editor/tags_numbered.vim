" In vim, with the tags file srcmap /G wrote beside game.bas: Ctrl-] on
" every jump target (after GOTO, GOSUB, THEN, ELSE, RESTORE, and each number
" of an ON list) lands on the line that starts with that number, and :tag
" finds the labels 10, 100, 1000 and 20, which sort by bytes. Writes one
" line a check to $CHECK_OUT: "ok ..." or "FAIL ...".
set nomore
let s:results = []

function! s:Check(ok, what) abort
  call add(s:results, (a:ok ? 'ok ' : 'FAIL ') . a:what)
endfunction

" The jump targets of the file: [line, column, number] each.
function! s:JumpTargets() abort
  let targets = []
  for lnum in range(1, line('$'))
    let text = getline(lnum)
    let from = 0
    while 1
      let found = matchend(text, '\C\<\(GOTO\|GOSUB\|THEN\|ELSE\|RESTORE\)\>', from)
      if found < 0
        break
      endif
      let at = found
      while 1
        let start = match(text, '^\s*\zs\d\+', at)
        if start < 0
          break
        endif
        let number = matchstr(text, '^\d\+', start)
        call add(targets, [lnum, start + 1, number])
        let at = start + len(number)
        let comma = matchend(text, '^\s*,', at)
        if comma < 0
          break
        endif
        let at = comma
      endwhile
      let from = found
    endwhile
  endfor
  return targets
endfunction

edit game.bas
let s:targets = s:JumpTargets()
call s:Check(len(s:targets) == 8, 'jump targets found: ' . len(s:targets))
for [s:lnum, s:col, s:number] in s:targets
  edit! game.bas
  call cursor(s:lnum, s:col)
  let s:what = 'Ctrl-] on ' . s:number . ' at ' . s:lnum . ':' . s:col
  try
    execute "normal! \<C-]>"
    call s:Check(expand('%:t') ==# 'game.bas' &&
          \ getline('.') =~# '^' . s:number . ' ', s:what . ' landed on "' . getline('.') . '"')
  catch
    call s:Check(0, s:what . ': ' . v:exception)
  endtry
endfor

for s:label in ['10', '100', '1000', '20', '600']
  try
    execute 'tag ' . s:label
    call s:Check(getline('.') =~# '^' . s:label . ' ', ':tag ' . s:label . ' landed on "' . getline('.') . '"')
  catch
    call s:Check(0, ':tag ' . s:label . ': ' . v:exception)
  endtry
endfor

call writefile(s:results, $CHECK_OUT)
qall!
