break 도움.sop:2
continue
backtrace
print a
print b
up
kill
