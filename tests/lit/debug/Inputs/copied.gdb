break 주.sop:2
continue
backtrace
print a
print b
up
kill
