break 디버그.sop:10
continue
print s
print i
continue
info locals
backtrace
delete
next
next
print s
finish
break 길이제곱
continue
print p
print p.x + p.y
kill
