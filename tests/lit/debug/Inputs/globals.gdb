break 전역.sop:8
continue
continue
print 불린수
print 횟수
print 비율
finish
next
next
print 비율
kill
