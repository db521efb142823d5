select a, (select max(b) from u) from scott.t x, u where a = 1 -- active
order by a for update