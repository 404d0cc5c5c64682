#!/usr/bin/perl
# drop_gaps.pl IN OUT FROM TO - a recording of raw 16-bit stereo at 44100 Hz
# (IN) without the gaps the sound system filled while the program was late
# with its samples (OUT): every run of 64 or more frames of exact zeros (1.5 ms;
# the show's soundtrack has none) after the first sound at or after FROM
# seconds into IN and before TO is cut out (up to TO). Prints "sound START gaps
# COUNT SECONDS LONGEST": where that first sound is, in seconds into IN (and
# OUT), the number of gaps, the seconds cut and the longest gap, so that the
# caller can bound them. Needs only perl-base.
use strict;
use warnings;

my ($in, $out, $from, $to) = @ARGV;
die "usage: drop_gaps.pl IN OUT FROM TO\n" unless defined $to;
my $min = 64;
open(my $fh, '<:raw', $in) or die "drop_gaps.pl: $in: $!\n";
my $data = do { local $/; <$fh> };
close $fh;
$data = substr($data, 0, length($data) - length($data) % 4);
my ($first, $last) = (int($from * 44100) * 4, int($to * 44100) * 4);
# The first frame with sound at or after FROM.
pos($data) = $first;
$data =~ /\G(?:\0{4})*/g;
$first = $+[0];
my ($count, $cut, $longest, $kept) = (0, 0, 0, 0);
my $result = '';
while ($data =~ /(?:\0{4}){$min,}/g) {
  my ($start, $end) = ($-[0], $+[0]);
  # Frames begin at multiples of 4 bytes; a run found mid-frame starts at the
  # next whole frame.
  $start += (4 - $start % 4) % 4;
  $end -= $end % 4;
  next if $start < $first || $start >= $last;
  $end = $last if $end > $last;
  next if ($end - $start) / 4 < $min;
  $result .= substr($data, $kept, $start - $kept);
  $kept = $end;
  $count += 1;
  $cut += $end - $start;
  $longest = $end - $start if $end - $start > $longest;
}
$result .= substr($data, $kept);
open(my $oh, '>:raw', $out) or die "drop_gaps.pl: $out: $!\n";
print $oh $result;
close $oh;
printf "sound %.3f gaps %d %.3f %.3f\n", $first / 4 / 44100, $count, $cut / 4 / 44100, $longest / 4 / 44100;
